// The keys the main window handles itself, whatever has the focus in it:
//
// - Escape in the MIB panel's search field with text empties the field;
//   elsewhere it closes the line view when it is open, else the find bar when
//   it is open. It never closes the window (the close box and Ctrl+Q do).
// - Enter in an input field starts the request when Start is enabled.
// - Up and Down in the port and time-out fields step their up-downs; only
//   digits can be typed into the time-out field (pasted text is not filtered).
// - Alt+Down or F4 in the address field opens the Recent list.
//
// Everything else, Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V and Ctrl+Z among them, goes
// to the focused widget: a text field edits, a result pane selects and copies.
#pragma once

#include <QObject>

namespace app {

class MainWindow;

class WindowKeys : public QObject {
  Q_OBJECT

 public:
  // Watches the application's key presses for the window's widgets.
  explicit WindowKeys(MainWindow* window);
  ~WindowKeys() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool scroll_form(QObject* watched, QEvent* event);
  MainWindow* window_;
};

}  // namespace app
