// Places the main window's controls as its dialog template does: each at its
// rectangle in dialog units, named for what it is, known by its number
// (run/controls.h) and next in the tab order.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "dialog_units.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace app {

// What a text field other than the OID and the address takes: it stops
// taking input there, so what is shown is what a run uses.
inline constexpr int kMaxFieldUnits = 79;

// The object name of the control of this number ("addressField",
// "startButton", ...); empty for a number the window has no control for.
QString control_name(int number);

// The controls by number, as run control names them.
using ControlMap = QHash<int, QWidget*>;

class TemplatePlacer {
 public:
  TemplatePlacer(const QFont& font, ControlMap& controls) : du_(font), controls_(controls) {}

  const DialogUnits& units() const { return du_; }
  // Number 0: a control run control never names (a plain label).
  void place(QWidget* widget, int number, int x, int y, int w, int h);
  QLabel* label(QWidget* into, const QString& text, int number, int x, int y, int w, int h,
                Qt::Alignment align = Qt::AlignRight);
  QLineEdit* edit(QWidget* into, int number, int x, int y, int w, int h, bool password = false);
  QComboBox* list(QWidget* into, int number, int x, int y, int w, const QStringList& items);
  QPushButton* button(QWidget* into, const QString& text, int number, int x, int y, int w, int h);

 private:
  DialogUnits du_;
  ControlMap& controls_;
  QWidget* previous_ = nullptr;  // the last control placed that takes the focus
};

}  // namespace app
