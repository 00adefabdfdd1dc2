#include "settings.h"

#include <QSettings>

namespace app {

namespace {

// The fields of a recent device inside its array entry.
const QString kAddress = QStringLiteral("address");
const QString kPort = QStringLiteral("port");
const QString kVersion = QStringLiteral("version");
const QString kContext = QStringLiteral("context");
const QString kUser = QStringLiteral("user");
const QString kAuthProtocol = QStringLiteral("authProtocol");
const QString kPrivProtocol = QStringLiteral("privProtocol");
const QString kTimeout = QStringLiteral("timeout");

}  // namespace

bool RecentDevice::same_device(const RecentDevice& other) const {
  return address == other.address && port == other.port && version == other.version && context == other.context &&
         user == other.user;
}

QStringList Settings::mib_files() { return QSettings().value(kMibFiles).toStringList(); }
QStringList Settings::mib_folders() { return QSettings().value(kMibFolders).toStringList(); }

void Settings::set_mib_sources(const QStringList& files, const QStringList& folders) {
  QSettings settings;
  settings.setValue(kMibFiles, files);
  settings.setValue(kMibFolders, folders);
  settings.sync();
}

QByteArray Settings::window_geometry() { return QSettings().value(kWindowGeometry).toByteArray(); }

void Settings::set_window_geometry(const QByteArray& geometry) { QSettings().setValue(kWindowGeometry, geometry); }

int Settings::mib_panel_width() { return QSettings().value(kMibPanelWidth, 0).toInt(); }

void Settings::set_mib_panel_width(int width) { QSettings().setValue(kMibPanelWidth, width); }

bool Settings::mib_panel_shown() { return QSettings().value(kMibPanelShown, false).toBool(); }

void Settings::set_mib_panel_shown(bool on) { QSettings().setValue(kMibPanelShown, on); }

QString Settings::last_folder() { return QSettings().value(kLastFolder).toString(); }

void Settings::set_last_folder(const QString& folder) { QSettings().setValue(kLastFolder, folder); }

bool Settings::subtree_only() { return QSettings().value(kSubtreeOnly, false).toBool(); }

void Settings::set_subtree_only(bool on) { QSettings().setValue(kSubtreeOnly, on); }

bool Settings::names_in_lines() { return QSettings().value(kNamesInLines, false).toBool(); }

void Settings::set_names_in_lines(bool on) { QSettings().setValue(kNamesInLines, on); }

bool Settings::units_in_values() { return QSettings().value(kUnitsInValues, false).toBool(); }

void Settings::set_units_in_values(bool on) { QSettings().setValue(kUnitsInValues, on); }

QList<RecentDevice> Settings::recent_devices() {
  QSettings settings;
  QList<RecentDevice> devices;
  const int count = settings.beginReadArray(kRecentDevices);
  for (int i = 0; i < count && devices.size() < kMaxRecent; ++i) {
    settings.setArrayIndex(i);
    RecentDevice d;
    d.address = settings.value(kAddress).toString();
    d.port = settings.value(kPort).toString();
    d.version = settings.value(kVersion).toString();
    d.context = settings.value(kContext).toString();
    d.user = settings.value(kUser).toString();
    d.auth_protocol = settings.value(kAuthProtocol).toString();
    d.priv_protocol = settings.value(kPrivProtocol).toString();
    d.timeout = settings.value(kTimeout).toString();
    if (!d.address.isEmpty()) devices.append(d);
  }
  settings.endArray();
  return devices;
}

void Settings::set_recent_devices(const QList<RecentDevice>& devices) {
  QSettings settings;
  settings.remove(kRecentDevices);
  settings.beginWriteArray(kRecentDevices);
  for (int i = 0; i < devices.size() && i < kMaxRecent; ++i) {
    const RecentDevice& d = devices[i];
    settings.setArrayIndex(i);
    settings.setValue(kAddress, d.address);
    settings.setValue(kPort, d.port);
    settings.setValue(kVersion, d.version);
    settings.setValue(kContext, d.context);
    settings.setValue(kUser, d.user);
    settings.setValue(kAuthProtocol, d.auth_protocol);
    settings.setValue(kPrivProtocol, d.priv_protocol);
    settings.setValue(kTimeout, d.timeout);
  }
  settings.endArray();
  settings.sync();
}

}  // namespace app
