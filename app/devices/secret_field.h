// A field for a community or a pass phrase: dots, and an eye button at its
// end that shows the text only while it is held down.
#pragma once

#include <QLineEdit>

#include "devices/secret_text.h"

class QToolButton;

namespace app {

class SecretField : public QLineEdit {
  Q_OBJECT

 public:
  explicit SecretField(QWidget* parent = nullptr);
  QToolButton* eye() const { return eye_; }
  // The text as UTF-8, in memory that is wiped when it goes.
  devices::SecretText secret() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* eye_;
};

}  // namespace app
