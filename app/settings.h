// What the window remembers between runs, in the desktop's settings
// (~/.config/Brellix/snmp-browser.conf on Linux, in the format QSettings
// reads), each under a named key. Never a community or a pass phrase: nothing
// here can hold one.
//
// The file is read and written as every file of the program is (platform/):
// only a regular file is read, never a FIFO or a device; it is written through
// a temporary file beside it, a link writes the file it names, and what is not
// a file is never replaced. The values live in memory; a change is written at
// once. A file that cannot be read or written is said once, through the
// warning handler, and the values go on in memory.
#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace app {

// A device the operator ran a request against: what the Recent list fills in.
struct RecentDevice {
  QString address;
  QString port;
  QString version;  // "v2c" or "v3"
  QString context;
  QString user;  // SNMPv3 user name
  QString auth_protocol;
  QString priv_protocol;
  QString timeout;

  // The same device (and the same way in): address, port, version, context and user.
  bool same_device(const RecentDevice& other) const;
  friend bool operator==(const RecentDevice&, const RecentDevice&) = default;
};

class Settings {
 public:
  // The keys, as they appear in the file.
  static inline const QString kMibFiles = QStringLiteral("MIB/files");
  static inline const QString kMibFolders = QStringLiteral("MIB/folders");
  static inline const QString kWindowGeometry = QStringLiteral("window/geometry");
  static inline const QString kMibPanelWidth = QStringLiteral("window/mibPanelWidth");
  static inline const QString kMibPanelShown = QStringLiteral("window/mibPanelShown");
  static inline const QString kLastFolder = QStringLiteral("dialogs/lastFolder");
  static inline const QString kSubtreeOnly = QStringLiteral("request/subtreeOnly");
  static inline const QString kFastWalk = QStringLiteral("request/fastWalk");
  static inline const QString kMaxRepetitions = QStringLiteral("request/maxRepetitions");
  static inline const QString kRecentDevices = QStringLiteral("recentDevices");
  static inline const QString kNamesInLines = QStringLiteral("view/namesInLines");
  static inline const QString kUnitsInValues = QStringLiteral("view/unitsInValues");
  static inline const QString kListenAddress = QStringLiteral("notifications/address");
  static inline const QString kListenPort = QStringLiteral("notifications/port");
  static inline const QString kListenKeep = QStringLiteral("notifications/keep");

  static QStringList mib_files();
  static QStringList mib_folders();
  static void set_mib_sources(const QStringList& files, const QStringList& folders);

  // The window's frame (size, place, maximised), as QWidget::saveGeometry gives it.
  static QByteArray window_geometry();
  static void set_window_geometry(const QByteArray& geometry);
  // The MIB panel's width in pixels; 0 when never set.
  static int mib_panel_width();
  static void set_mib_panel_width(int width);
  // Whether the MIB panel was open when the window closed (its width is in
  // the window's geometry then).
  static bool mib_panel_shown();
  static void set_mib_panel_shown(bool on);
  // The folder the latest file dialog was left in; empty when none yet.
  static QString last_folder();
  static void set_last_folder(const QString& folder);

  static bool subtree_only();
  static void set_subtree_only(bool on);
  // "Fast walk" and "Max Reps"; off and `fallback` when never set.
  static bool fast_walk();
  static void set_fast_walk(bool on);
  static int max_repetitions(int fallback);
  static void set_max_repetitions(int repetitions);
  // View > Names in Lines; off when never set.
  static bool names_in_lines();
  static void set_names_in_lines(bool on);
  // View > Units in Values; off when never set.
  static bool units_in_values();
  static void set_units_in_values(bool on);

  // Most recent first, at most kMaxRecent.
  static constexpr int kMaxRecent = 10;
  static QList<RecentDevice> recent_devices();
  static void set_recent_devices(const QList<RecentDevice>& devices);

  // Where the Notifications window last listened (never a user or a pass
  // phrase) and how many notifications it keeps; `fallback`'s for what was
  // never set.
  struct Listening {
    QString address;
    int port = 0;
    int keep = 0;
  };
  static Listening listening(const Listening& fallback);
  static void set_listening(const Listening& listening);

  // The settings file: FOLDER/ORGANIZATION/APPLICATION.conf, FOLDER the
  // desktop's settings folder ($XDG_CONFIG_HOME, ~/.config) unless set here.
  static QString file_path();
  static void set_folder(const QString& folder);
  // Told once when the file cannot be read or written; a warning on
  // standard error until set.
  static void set_warning_handler(std::function<void(const QString& message)> handler);

 private:
  static QVariant value(const QString& key, const QVariant& fallback = {});
  static void set_values(const QList<QPair<QString, QVariant>>& values);
};

}  // namespace app
