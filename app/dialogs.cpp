/*
 * Answers the window's questions with real Qt boxes and the desktop's own handler.
 * make_qt_dialogs() hands out the implementation behind the shared interface; its message boxes
 * run their own event loop, so those calls return once the user has answered.
 */
#include "dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include "texts.h"
#include "file_dialogs.h"

namespace app {

QString maker_url() { return QStringLiteral(BROWSER_MAKER_URL); }

namespace {

class QtDialogs final : public Dialogs {
 public:
  void warn(QWidget* owner, const QString& text) override {
    QMessageBox box(QMessageBox::NoIcon, kWarningCaption, text, QMessageBox::Ok, owner);
    // Plain text keeps Qt from reading markup in the message, so a text with angle brackets shows
    // as written.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }

  bool confirm_overwrite(QWidget* owner) override {
    QMessageBox box(QMessageBox::Question, kOverwriteCaption, kOverwriteQuestion,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    // Closing the box with Escape counts as No, so it does not overwrite.
    return box.exec() == QMessageBox::Yes;
  }

  std::optional<QString> save_file_name(QWidget* owner) override {
    // No title of our own, no default suffix (a name typed without extension
    // stays as typed), and no overwrite prompt: save_output asks itself.
    return save_file_dialog(owner, QString(), kDefaultFileName, kSaveFilter, QFileDialog::DontConfirmOverwrite);
  }

  void open_url(const QUrl& url) override { QDesktopServices::openUrl(url); }

  std::optional<QString> mib_file_name(QWidget* owner) override {
    return open_file_dialog(owner, QStringLiteral("Load MIB File"),
                            QStringLiteral("MIB modules (*.mib *.my *.txt *.smi *-MIB);;All files (*)"));
  }

  std::optional<QString> mib_folder_name(QWidget* owner) override {
    return folder_dialog(owner, QStringLiteral("Load MIB Folder"));
  }
};

}  // namespace

std::shared_ptr<Dialogs> make_qt_dialogs() { return std::make_shared<QtDialogs>(); }

}  // namespace app
