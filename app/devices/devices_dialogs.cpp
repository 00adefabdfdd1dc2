/*
 * Asks and warns through Qt's own modal boxes and the program's file dialogs, behind the
 * DevicesDialogs interface, and turns library messages into sentences.
 */
#include "devices/devices_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "file_dialogs.h"
#include "texts.h"

namespace app {

namespace {

const QString kJsonFilter = QStringLiteral("Devices (*.json);;All files (*)");

class QtDevicesDialogs final : public DevicesDialogs {
 public:
  void warn(QWidget* owner, const QString& text) override {
    QMessageBox box(QMessageBox::NoIcon, kWarningCaption, text, QMessageBox::Ok, owner);
    // Left to itself the box guesses the format, and a device name with tags in it would be drawn
    // as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }

  bool confirm(QWidget* owner, const QString& title, const QString& question) override {
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    // Enter answers No, and closing the box is not a Yes either.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  }

  std::optional<QString> export_file_name(QWidget* owner) override {
    return save_file_dialog(owner, QStringLiteral("Export Devices"), QStringLiteral("devices.json"), kJsonFilter);
  }

  std::optional<QString> import_file_name(QWidget* owner) override {
    return open_file_dialog(owner, QStringLiteral("Import Devices"), kJsonFilter);
  }
};

}  // namespace

std::shared_ptr<DevicesDialogs> make_qt_devices_dialogs() { return std::make_shared<QtDevicesDialogs>(); }

// "a device called core-1 exists already" becomes "A device called core-1 exists already."; a text
// ending in a bracket gets no full stop, and an empty one stays empty.
QString as_sentence(const std::string& message) {
  QString text = QString::fromStdString(message);
  if (text.isEmpty()) return text;
  text[0] = text[0].toUpper();
  if (!text.endsWith(u'.') && !text.endsWith(u')')) text += u'.';
  return text;
}

}  // namespace app
