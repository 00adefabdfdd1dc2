// The About box: product name and version, notices, and the maker's address as a link.
#pragma once

#include <functional>

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

namespace app {

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  AboutBox(const QUrl& link, std::function<void(const QUrl&)> open_link, QWidget* owner);

  QLabel* link_label() const { return link_label_; }
  QPushButton* ok_button() const { return ok_button_; }

 private:
  QUrl link_;
  std::function<void(const QUrl&)> open_link_;
  QLabel* link_label_ = nullptr;
  QPushButton* ok_button_ = nullptr;
};

}  // namespace app
