// The modal boxes and outside services the window uses, behind one seam so
// tests can answer them without a person at the screen.
#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QUrl>

class QWidget;

namespace app {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A modal box with the caption "Warning", the text, one OK button, no icon.
  virtual void warn(QWidget* owner, const QString& text) = 0;
  // The overwrite question of Save; true only for Yes.
  virtual bool confirm_overwrite(QWidget* owner) = 0;
  // The save dialog; the chosen path, or nothing when cancelled.
  virtual std::optional<QString> save_file_name(QWidget* owner) = 0;
  // Opens a web address with the desktop's handler. Failures pass silently.
  virtual void open_url(const QUrl& url) = 0;
  // The open dialogs of the MIB menu: a MIB module file, or a folder of them;
  // the chosen path, or nothing when cancelled.
  virtual std::optional<QString> mib_file_name(QWidget* owner) = 0;
  virtual std::optional<QString> mib_folder_name(QWidget* owner) = 0;
};

// The real boxes: QMessageBox, QFileDialog, QDesktopServices.
std::shared_ptr<Dialogs> make_qt_dialogs();

}  // namespace app
