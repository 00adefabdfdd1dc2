#include "file_dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "settings.h"
#include "snmp/device_address.h"

namespace app {

QString dialog_folder() {
  const QString folder = Settings::last_folder();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  return QDir::currentPath();
}

QString in_dialog_folder(const QString& name) { return QDir(dialog_folder()).filePath(name); }

void remember_dialog_folder(const QString& path) {
  if (path.isEmpty()) return;
  const QFileInfo info(path);
  Settings::set_last_folder(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

namespace {

std::optional<QString> chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  remember_dialog_folder(path);
  return path;
}

}  // namespace

std::optional<QString> save_file_dialog(QWidget* owner, const QString& caption, const QString& name,
                                        const QString& filter, QFileDialog::Options options) {
  return chosen(QFileDialog::getSaveFileName(owner, caption, in_dialog_folder(name), filter, nullptr, options));
}

std::optional<QString> open_file_dialog(QWidget* owner, const QString& caption, const QString& filter) {
  return chosen(QFileDialog::getOpenFileName(owner, caption, dialog_folder(), filter));
}

std::optional<QString> folder_dialog(QWidget* owner, const QString& caption) {
  return chosen(QFileDialog::getExistingDirectory(owner, caption, dialog_folder()));
}

QString snapshot_file_name(const QString& address, const QString& port, const QDateTime& when) {
  // The host alone (no brackets, no transport), then its port unless it is 161.
  const snmp::ParsedAddress parsed = snmp::parse_device_address(address.trimmed().toStdString());
  QString device = parsed.ok() ? QString::fromStdString(parsed.address->host()) : address.trimmed();
  const QString used = parsed.ok() && parsed.address->port ? QString::number(*parsed.address->port) : port;
  if (device.isEmpty()) device = QStringLiteral("walk");
  if (!used.isEmpty() && used != QStringLiteral("161")) device += u'_' + used;
  for (QChar& c : device) {
    if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_')) c = u'_';
  }
  return device + when.toString(QStringLiteral("-yyyyMMdd-HHmmss")) + QStringLiteral(".snmprec");
}

}  // namespace app
