/*
 * Turns the window's fields into a device and back, and orders, labels and offers the devices in a
 * menu. The menu keeps no list of its own: refill asks offered, which takes the saved devices and
 * puts a demo device from the environment in front. Choosing an entry only emits chosen with a
 * copy of the device; filling the fields is left to whoever is connected.
 */
#include "recent/recent_devices.h"


#include "main_window.h"
#include "run/controls.h"
#include "snmp/device_address.h"

namespace app {

namespace {

// The window's defaults for what the demo device leaves open.
RecentDevice defaults() {
  RecentDevice d;
  d.port = QStringLiteral("161");
  d.version = QStringLiteral("v2c");
  d.auth_protocol = QStringLiteral("MD5");
  d.priv_protocol = QStringLiteral("None");
  d.timeout = QStringLiteral("1");
  return d;
}

QString text_of(const MainWindow& window, int control) {
  return QString::fromStdU16String(window.read_text(control));
}

// Four decimal numbers of 0 to 255 with dots between them.
bool is_dotted_ipv4(const QString& text) {
  const QStringList parts = text.split(u'.');
  if (parts.size() != 4) return false;
  for (const QString& part : parts) {
    // An empty part fails, as in "1..2.3", and at most three digits keep toInt far from overflow.
    if (part.isEmpty() || part.size() > 3) return false;
    // Compared with '0' and '9' because QChar::isDigit also takes the digits of other scripts.
    for (QChar c : part)
      if (c < u'0' || c > u'9') return false;
    if (part.toInt() > 255) return false;
  }
  return true;
}

}  // namespace

QList<RecentDevice> with_device_first(QList<RecentDevice> devices, const RecentDevice& used) {
  // Done before the prepend, or the entry just put in would match itself and go too.
  devices.removeIf([&used](const RecentDevice& d) { return d.same_device(used); });
  devices.prepend(used);
  while (devices.size() > Settings::kMaxRecent) devices.removeLast();
  return devices;
}

std::optional<RecentDevice> demo_device() {
  const QString value = qEnvironmentVariable("SNMP_BROWSER_DEMO_AGENT").trimmed();
  const qsizetype colon = value.lastIndexOf(u':');
  // Covers both no colon at all (-1) and nothing in front of it (0).
  if (colon <= 0) return std::nullopt;
  const QString address = value.left(colon);
  bool ok = false;
  const int port = value.mid(colon + 1).toInt(&ok);
  if (!ok || port < 1 || port > 65535 || !is_dotted_ipv4(address)) return std::nullopt;
  RecentDevice d = defaults();
  d.address = address;
  d.port = QString::number(port);
  return d;
}

QString device_label(const RecentDevice& d) {
  QString label = QString::fromStdString(snmp::device_with_port(d.address.toStdString(), d.port.toStdString())) +
                  QStringLiteral("  ") + d.version;
  // With user ops, MD5 and None this adds "  user ops  MD5"; another privacy protocol would follow
  // as "/" and its name.
  if (d.version == QStringLiteral("v3")) {
    label += QStringLiteral("  user ") + d.user;
    label += QStringLiteral("  ") + d.auth_protocol;
    if (d.priv_protocol != QStringLiteral("None")) label += u'/' + d.priv_protocol;
  }
  if (!d.context.isEmpty()) label += QStringLiteral("  context ") + d.context;
  if (d.timeout != QStringLiteral("1")) label += QStringLiteral("  time-out %1 s").arg(d.timeout);
  return label;
}

RecentDevice device_in(const MainWindow& window) {
  RecentDevice d;
  d.address = text_of(window, run::kAddress).trimmed();
  d.port = text_of(window, run::kPort);
  d.version = text_of(window, run::kVersion);
  d.context = text_of(window, run::kContext);
  d.timeout = text_of(window, run::kTimeout);
  d.auth_protocol = text_of(window, run::kAuthProtocol);
  d.priv_protocol = text_of(window, run::kPrivProtocol);
  // The user name only where it is sent.
  if (d.version == QStringLiteral("v3")) d.user = text_of(window, run::kAuthUser);
  return d;
}

void fill_in(MainWindow& window, const RecentDevice& d) {
  window.set_text(run::kAddress, d.address);
  window.set_text(run::kPort, d.port);
  window.set_text(run::kVersion, d.version);
  window.set_text(run::kContext, d.context);
  window.set_text(run::kAuthUser, d.user);
  window.set_text(run::kAuthProtocol, d.auth_protocol);
  window.set_text(run::kPrivProtocol, d.priv_protocol);
  window.set_text(run::kTimeout, d.timeout);
}

RecentMenu::RecentMenu(QWidget* parent) : QMenu(QStringLiteral("&Recent Devices"), parent) {
  setObjectName(QStringLiteral("recentMenu"));
  connect(this, &QMenu::aboutToShow, this, &RecentMenu::refill);
  // Filled here as well, so the menu has entries before it first opens.
  refill();
}

QList<RecentDevice> RecentMenu::offered() {
  QList<RecentDevice> devices = Settings::recent_devices();
  if (const std::optional<RecentDevice> demo = demo_device()) {
    // The demo device may have been used and saved already; it is taken out so that it is offered
    // once.
    devices.removeIf([&demo](const RecentDevice& d) { return d.same_device(*demo); });
    devices.prepend(*demo);
  }
  return devices;
}

void RecentMenu::refill() {
  clear();
  const QList<RecentDevice> devices = offered();
  const std::optional<RecentDevice> demo = demo_device();
  for (int i = 0; i < devices.size(); ++i) {
    QString label = device_label(devices[i]);
    if (note_) label += note_(devices[i]);
    // Doubled before the key is put in front, so an ampersand in the label is drawn and makes no
    // key of its own.
    label.replace(u'&', QStringLiteral("&&"));
    // offered puts the demo device first, so index 0 is the demo whenever there is one.
    if (i == 0 && demo) label += QStringLiteral("  (demo agent)");
    // &1 to &9, then &0: a key for each of the first ten.
    if (i < 10) label = QStringLiteral("&%1  ").arg((i + 1) % 10) + label;
    QAction* action = addAction(label);
    // The connection needs its own copy, as the list is gone when refill returns.
    const RecentDevice device = devices[i];
    connect(action, &QAction::triggered, this, [this, device] { emit chosen(device); });
  }
  if (devices.isEmpty()) addAction(QStringLiteral("No device used yet"))->setEnabled(false);
}

}  // namespace app
