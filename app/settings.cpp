/*
 * Backs the typed getters and setters of Settings with one process-wide Store, which holds the
 * settings file as a flat map of full keys such as GROUP/NAME. A getter looks up a key, names a
 * fallback where the type's empty value won't do, and converts the result; a setter hands over a
 * batch of pairs. Either way the Store first checks whether the file on disk is still the one it
 * loaded, so a change is applied on top of what another instance saved. A warning handler and a
 * folder affect only later calls, so both belong before the first lookup.
 */
#include "settings.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/files.h"

namespace app {

namespace {

// A settings file larger than this is no file of ours.
constexpr std::size_t kMaxFileBytes = 4u << 20;

// For text that comes from the system side, such as the reasons the platform calls give. Passing
// the size avoids a second scan for the terminator.
QString from_local(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// The values in memory, read from the file when it changed on disk (another
// instance, or a test, wrote it) and written to it whole on every change.
// QSettings turns the file's text into values and back, on a private scratch
// copy that lives only as long as one reading or writing: QSettings never
// opens the settings file itself. GUI thread only.
class Store {
 public:
  static Store& get() {
    // Never deleted, so the Store is not torn down at exit and a late call, for instance from
    // another static's destructor, still finds it.
    static Store* store = new Store;  // lives as long as the process
    return *store;
  }

  // Worked out anew on each call, because the organization and application names can be set after
  // the Store exists. With folder /tmp/t, organization O and application A it gives
  // /tmp/t/O/A.conf.
  QString path() const {
    const QString folder =
        folder_.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) : folder_;
    return folder + QLatin1Char('/') + QCoreApplication::organizationName() + QLatin1Char('/') +
           QCoreApplication::applicationName() + QStringLiteral(".conf");
  }
  void set_folder(const QString& folder) {
    folder_ = folder;
    // Forces the next refresh() to load even if the new file's stamp happens to equal the old one,
    // as it does when neither file exists.
    loaded_ = false;
    warned_ = false;  // another file, which may fail in its own way
  }
  void set_handler(std::function<void(const QString&)> handler) { handler_ = std::move(handler); }

  QVariant value(const QString& key, const QVariant& fallback) {
    refresh();
    return values_.value(key, fallback);
  }

  // Replaces the keys under `prefix/` (none: nothing removed) and sets `values`; writes when anything changed.
  void change(const QString& prefix, const QList<QPair<QString, QVariant>>& values) {
    // Must come first: the whole map is written back, so starting from stale values would undo
    // what another instance saved.
    refresh();
    QVariantMap next = values_;
    if (!prefix.isEmpty()) {
      for (auto it = next.begin(); it != next.end();) {
        // The slash is part of the test, so clearing `list` removes `list/1/port` but leaves
        // `listing` alone. erase() returns the following entry, which keeps the iterator valid.
        it = it.key().startsWith(prefix + QLatin1Char('/')) ? next.erase(it) : std::next(it);
      }
    }
    for (const auto& [key, value] : values) next.insert(key, value);
    if (same(next, values_)) return;
    // Memory is updated before the file. If write() fails, the new values still serve later
    // lookups, until the file's stamp changes and refresh() replaces them.
    values_ = std::move(next);
    write();
  }

 private:
  // What tells one state of the file from another. Device and inode catch a file replaced by a
  // rename, size and time one rewritten in place.
  struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtime_ns = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };

  static Stamp stamp_of(const QString& path) {
    Stamp s;
    struct stat st {};
    // A failed stat leaves the default stamp, so a missing file has a stamp of its own and its
    // absence is remembered like any other state.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    // Seconds and nanoseconds in one number: 5 s and 20 ns become 5000000020. The cast widens
    // before the multiplication, which would overflow 32 bits.
    s.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
  }

  // Values as they come back from the file: compared as text, so that a
  // value read (a string) equals the same value set (an int, a bool).
  static bool same(const QVariantMap& a, const QVariantMap& b) {
    if (a.size() != b.size()) return false;
    // Both maps iterate in key order, so equal key sets line up pair by pair. The size check above
    // keeps jt from running past its end.
    for (auto it = a.begin(), jt = b.begin(); it != a.end(); ++it, ++jt) {
      if (it.key() != jt.key()) return false;
      if (it.value() == jt.value()) continue;
      if (it.value().toString() != jt.value().toString() || it.value().toStringList() != jt.value().toStringList() ||
          it.value().toByteArray() != jt.value().toByteArray())
        return false;
    }
    return true;
  }

  // Reports only the first problem until set_folder() is called, since a file that fails once
  // would otherwise bring a message with each new attempt.
  void say(const QString& message) {
    if (warned_) return;
    // Set before the handler runs, so a handler that itself touches the settings cannot set off a
    // second message.
    warned_ = true;
    if (handler_) {
      handler_(message);
    } else {
      std::fprintf(stderr, "snmp-browser: %s\n", message.toLocal8Bit().constData());
    }
  }

  void refresh() {
    const QString file = path();
    const Stamp now = stamp_of(file);
    if (loaded_ && file == loaded_path_ && now == stamp_) return;
    loaded_ = true;
    loaded_path_ = file;
    // The stamp was taken before the reading. If the file is written meanwhile, the next call sees
    // a different stamp and loads again; a stamp taken afterwards could hide that write. It also
    // means a failed read is not repeated until the file changes.
    stamp_ = now;
    // From here a missing or unreadable file leaves the map empty, and callers get their
    // fallbacks.
    values_.clear();
    if (!now.exists) return;
    std::string text, why;
    if (!platform::read_file(QFile::encodeName(file).toStdString(), kMaxFileBytes, text, why)) {
      say(QStringLiteral("The settings could not be read from %1: %2. The window starts as on a first start.")
              .arg(file, from_local(why)));
      return;
    }
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("settings.conf"));
    QFile out(copy);
    if (!scratch.isValid() || !out.open(QIODevice::WriteOnly) ||
        out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
      return;
    out.close();
    // Declared after the scratch folder and so destroyed before it, while its file still exists.
    const QSettings read(copy, QSettings::IniFormat);
    // allKeys() gives the full path of keys inside groups, the form in which change() matches
    // prefixes and the getters ask.
    for (const QString& key : read.allKeys()) values_.insert(key, read.value(key));
  }

  void write() {
    const QString file = path();
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("settings.conf"));
    QByteArray bytes;
    {
      // The inner block ends the QSettings object before the copy is read back; sync() puts the
      // text into the file first.
      QSettings text(copy, QSettings::IniFormat);
      for (auto it = values_.begin(); it != values_.end(); ++it) text.setValue(it.key(), it.value());
      text.sync();
    }
    QFile in(copy);
    if (!scratch.isValid() || !in.open(QIODevice::ReadOnly)) {
      say(QStringLiteral("The settings could not be saved to %1: no temporary file could be made.").arg(file));
      return;
    }
    bytes = in.readAll();
    (void)QDir().mkpath(QFileInfo(file).path());
    std::string why;
    if (!platform::write_file(QFile::encodeName(file).toStdString(),
                              std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), why)) {
      say(QStringLiteral("The settings could not be saved to %1: %2. Changes are kept until the program ends.")
              .arg(file, from_local(why)));
      return;
    }
    // Takes our own write as the loaded state, so the next lookup does not read the file back.
    stamp_ = stamp_of(file);
  }

  QString folder_;
  std::function<void(const QString&)> handler_;
  bool warned_ = false;
  bool loaded_ = false;
  QString loaded_path_;
  Stamp stamp_;
  QVariantMap values_;
};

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

// The protocols and the timeout are left out: entries that differ only in those count as the same
// device.
bool RecentDevice::same_device(const RecentDevice& other) const {
  return address == other.address && port == other.port && version == other.version && context == other.context &&
         user == other.user;
}

QStringList Settings::mib_files() { return value(kMibFiles).toStringList(); }
QStringList Settings::mib_folders() { return value(kMibFolders).toStringList(); }

void Settings::set_mib_sources(const QStringList& files, const QStringList& folders) {
  // One batch, so both lists go out in a single write.
  set_values({{kMibFiles, files}, {kMibFolders, folders}});
}

QByteArray Settings::window_geometry() { return value(kWindowGeometry).toByteArray(); }

void Settings::set_window_geometry(const QByteArray& geometry) { set_values({{kWindowGeometry, geometry}}); }

int Settings::mib_panel_width() { return value(kMibPanelWidth, 0).toInt(); }

void Settings::set_mib_panel_width(int width) { set_values({{kMibPanelWidth, width}}); }

bool Settings::mib_panel_shown() { return value(kMibPanelShown, false).toBool(); }

void Settings::set_mib_panel_shown(bool on) { set_values({{kMibPanelShown, on}}); }

QString Settings::last_folder() { return value(kLastFolder).toString(); }

void Settings::set_last_folder(const QString& folder) { set_values({{kLastFolder, folder}}); }

bool Settings::subtree_only() { return value(kSubtreeOnly, false).toBool(); }

void Settings::set_subtree_only(bool on) { set_values({{kSubtreeOnly, on}}); }

bool Settings::fast_walk() { return value(kFastWalk, false).toBool(); }

void Settings::set_fast_walk(bool on) { set_values({{kFastWalk, on}}); }

// The fallback applies only when the key is absent. A stored text that is no number gives 0, so
// the caller must be ready for that.
int Settings::max_repetitions(int fallback) { return value(kMaxRepetitions, fallback).toInt(); }

void Settings::set_max_repetitions(int repetitions) { set_values({{kMaxRepetitions, repetitions}}); }

bool Settings::names_in_lines() { return value(kNamesInLines, false).toBool(); }

void Settings::set_names_in_lines(bool on) { set_values({{kNamesInLines, on}}); }

bool Settings::units_in_values() { return value(kUnitsInValues, false).toBool(); }

void Settings::set_units_in_values(bool on) { set_values({{kUnitsInValues, on}}); }

// As QSettings keeps an array: PREFIX/size and PREFIX/N/FIELD from 1.
QList<RecentDevice> Settings::recent_devices() {
  QList<RecentDevice> devices;
  const int count = value(kRecentDevices + QStringLiteral("/size"), 0).toInt();
  // The limit counts devices kept, not entries read, so an entry without an address takes up no
  // place.
  for (int i = 0; i < count && devices.size() < kMaxRecent; ++i) {
    // Entries are numbered from 1: the first pass, i = 0, reads PREFIX/1/address and its
    // neighbours.
    const QString at = kRecentDevices + QLatin1Char('/') + QString::number(i + 1) + QLatin1Char('/');
    RecentDevice d;
    d.address = value(at + kAddress).toString();
    d.port = value(at + kPort).toString();
    d.version = value(at + kVersion).toString();
    d.context = value(at + kContext).toString();
    d.user = value(at + kUser).toString();
    d.auth_protocol = value(at + kAuthProtocol).toString();
    d.priv_protocol = value(at + kPrivProtocol).toString();
    d.timeout = value(at + kTimeout).toString();
    if (!d.address.isEmpty()) devices.append(d);
  }
  return devices;
}

void Settings::set_recent_devices(const QList<RecentDevice>& devices) {
  QList<QPair<QString, QVariant>> values;
  // Keeps the first kMaxRecent devices and drops the rest, so the caller puts the ones that matter
  // most in front.
  const int count = static_cast<int>(std::min<qsizetype>(devices.size(), kMaxRecent));
  for (int i = 0; i < count; ++i) {
    const RecentDevice& d = devices[i];
    const QString at = kRecentDevices + QLatin1Char('/') + QString::number(i + 1) + QLatin1Char('/');
    values.append({at + kAddress, d.address});
    values.append({at + kPort, d.port});
    values.append({at + kVersion, d.version});
    values.append({at + kContext, d.context});
    values.append({at + kUser, d.user});
    values.append({at + kAuthProtocol, d.auth_protocol});
    values.append({at + kPrivProtocol, d.priv_protocol});
    values.append({at + kTimeout, d.timeout});
  }
  values.append({kRecentDevices + QStringLiteral("/size"), count});
  // Naming the prefix clears the old array first. When three devices shrink to two, the keys under
  // PREFIX/3/ go too; an empty list leaves just a size of 0.
  Store::get().change(kRecentDevices, values);
}

// Each field falls back on its own, so a file holding only the port still gets the caller's
// address and keep.
Settings::Listening Settings::listening(const Listening& fallback) {
  return {value(kListenAddress, fallback.address).toString(), value(kListenPort, fallback.port).toInt(),
          value(kListenKeep, fallback.keep).toInt()};
}

void Settings::set_listening(const Listening& l) {
  set_values({{kListenAddress, l.address}, {kListenPort, l.port}, {kListenKeep, l.keep}});
}

QVariant Settings::value(const QString& key, const QVariant& fallback) { return Store::get().value(key, fallback); }

// The empty prefix removes nothing: keys outside the batch keep their values.
void Settings::set_values(const QList<QPair<QString, QVariant>>& values) { Store::get().change({}, values); }

QString Settings::file_path() { return Store::get().path(); }

void Settings::set_folder(const QString& folder) { Store::get().set_folder(folder); }

void Settings::set_warning_handler(std::function<void(const QString&)> handler) {
  Store::get().set_handler(std::move(handler));
}

}  // namespace app
