// Devices as operators name them, in the window: a port in the address
// shows in the port field and wins; a run to ::1 and to udp6:[::1]:PORT
// against snmpd; the Recent list keeps the text as typed; a device whose
// name has no address says so in the lines and in words, sending nothing;
// refused forms get their box; the Notifications window listens on ::1.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "agents.h"
#include "notify/notification_model.h"
#include "notify/notifications_window.h"
#include "panes/status_line.h"
#include "recent/recent_devices.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "settings.h"
#include "window_fixture.h"

namespace apptest {
namespace {

// Drives the real window through its controls. get() fills in and starts a run and waits until the
// window is idle, so the tests can read the finished output with lines() straight after it.
class AddressWindowTest : public WindowTest {
 protected:
  QStringList lines() const {
    auto* pane = qobject_cast<app::ResultPane*>(control(run::kSelectablePane));
    QStringList out;
    for (int i = 0; i < pane->count(); ++i) out << pane->line(i);
    return out;
  }
  // An empty port leaves the field alone, which is how a test lets the address supply it. The port
  // is typed after the address, so a port passed here is what the field holds when the run starts.
  void get(const QString& address, const QString& port) {
    edit(run::kAddress)->setText(address);
    if (!port.isEmpty()) edit(run::kPort)->setText(port);
    edit(run::kCommunity)->setText("public");
    edit(run::kOid)->setText("1.3.6.1.2.1.1.5.0");
    list(run::kRequestType)->setCurrentText("Get");
    QTest::mouseClick(button(run::kStart), Qt::LeftButton);
    // A refused address opens a warning instead of a run; testing for it first shows the warning's
    // text at once instead of waiting up to 60 seconds. A failed ASSERT leaves this helper only,
    // not the test that called it.
    ASSERT_TRUE(dialogs_->warnings.empty()) << dialogs_->warnings.front().toStdString();
    ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));
  }
};

// The cases share one window and their order matters: the last two expect 3161 because the third
// case put it there and neither of them names a port.
TEST_F(AddressWindowTest, APortInTheAddressShowsInThePortField) {
  edit(run::kPort)->setText("161");
  for (const auto& [typed, port] : std::vector<std::pair<QString, QString>>{
           {"[::1]:1161", "1161"}, {"core-sw1:2161", "2161"}, {"udp6:[2001:db8::1]:3161", "3161"},
           {"2001:db8::1:161", "3161"},  // a bare IPv6 address names no port: the field keeps its own
           {"127.0.0.1", "3161"}}) {
    edit(run::kAddress)->setText(typed);
    EXPECT_EQ(edit(run::kPort)->text(), port) << typed.toStdString();
  }
}

TEST_F(AddressWindowTest, Ipv6RunsAndTheRecentListKeepsTheTextAsTyped) {
  if (const std::string why = testsupport::ipv6_loopback_missing(); !why.empty())
    GTEST_SKIP() << "no IPv6 loopback here: " << why;
  testsupport::SnmpdOptions options;
  options.ipv6 = true;
  testsupport::SnmpdAgent agent(options);
  const QString port = QString::number(agent.port());
  get("::1", port);
  QStringList got = lines();
  ASSERT_GE(got.size(), 3) << got.join("\n").toStdString();
  // The first line repeats the address as typed, so here it shows no port although the run used
  // the one from the port field.
  EXPECT_EQ(got[0], "SNMP++ Get to ::1 SNMPV2 Retries=1 Timeout=1000ms");
  EXPECT_TRUE(got.contains(QStringLiteral("Oid = 1.3.6.1.2.1.1.5.0  Value = ") + testsupport::SnmpdAgent::kSysName));

  // The address's port wins over what the port field held before.
  edit(run::kPort)->setText("9");
  get("udp6:[::1]:" + port, "");
  // The address replaced the 9 typed before, and the field still shows the real port after the
  // run.
  EXPECT_EQ(edit(run::kPort)->text(), port);
  got = lines();
  ASSERT_FALSE(got.isEmpty());
  EXPECT_EQ(got[0], "SNMP++ Get to udp6:[::1]:" + port + " SNMPV2 Retries=1 Timeout=1000ms");
  EXPECT_TRUE(got.contains(QStringLiteral("Oid = 1.3.6.1.2.1.1.5.0  Value = ") + testsupport::SnmpdAgent::kSysName));

  // The newest device comes first, so the second run is entry 0 and the first run is entry 1.
  const QList<app::RecentDevice> recent = app::Settings::recent_devices();
  ASSERT_GE(recent.size(), 2);
  EXPECT_EQ(recent[0].address, "udp6:[::1]:" + port);
  EXPECT_EQ(recent[1].address, "::1");
  EXPECT_TRUE(app::device_label(recent[0]).startsWith("udp6:[::1]:" + port + "  v2c"));
  // The stored address is the bare ::1, but the label puts it in brackets; without them the port
  // after it would read as part of the address.
  EXPECT_TRUE(app::device_label(recent[1]).startsWith("[::1]:" + port + "  v2c"));
}

// An interface the host does not have: the zone cannot be looked up, so
// the run ends as for a name without an address, before anything is sent.
TEST_F(AddressWindowTest, AnAddressThatDoesNotResolveSaysSoAndSendsNothing) {
  testsupport::SilentPeer peer;
  // Counted before the run, so the check below holds whatever the list already contained: a run
  // that found no device must not add one.
  const int before = static_cast<int>(app::Settings::recent_devices().size());
  get("fe80::1%nosuchif0", QString::number(peer.port()));
  // The whole output is compared, so the "SNMP++ Get to" line that starts a normal run must not
  // appear either.
  EXPECT_EQ(lines(), (QStringList{"Invalid Address or DNS Name, fe80::1%nosuchif0", "No interface nosuchif0 on this host"}));
  EXPECT_EQ(by_name<app::StatusLine>("statusLine")->text(),
            "The device fe80::1%nosuchif0 was not found (No interface nosuchif0 on this host): nothing was sent.");
  EXPECT_EQ(window_->run_control().last_run_outcome(), ops::RunOutcome::unresolved);
  EXPECT_EQ(static_cast<int>(app::Settings::recent_devices().size()), before);
  // The run was given this peer's port, and the peer counts what reaches it.
  EXPECT_EQ(peer.datagrams(), 0);
}

TEST_F(AddressWindowTest, RefusedFormsGetTheirBox) {
  // Three labels of 63, one of 62 and three dots make 254 bytes, one more than allowed. No label
  // is longer than the 63 bytes DNS permits, so only the total length can be the reason for the
  // refusal.
  const QString long_name = QString(63, 'a') + '.' + QString(63, 'b') + '.' + QString(63, 'c') + '.' + QString(62, 'd');
  for (const auto& [typed, box] : std::vector<std::pair<QString, QString>>{
           {long_name, "IP address is not valid!\nThe name is longer than 253 bytes."},
           {"[]:161", "IP address is not valid!\nThe brackets hold no address."},
           {"core-sw1:0", "IP address is not valid!\nThe port must be 1 to 65535."},
           {"tcp:core-sw1", "The tcp: transport is not supported: devices are reached over UDP (udp:, udp6:)."}}) {
    // The fixture collects warnings across clicks. With the list emptied for each case, comparing
    // it as a whole shows that exactly one box came up.
    dialogs_->warnings.clear();
    edit(run::kAddress)->setText(typed);
    edit(run::kCommunity)->setText("public");
    // Clicks directly instead of calling get(), which fails as soon as there is a warning.
    QTest::mouseClick(button(run::kStart), Qt::LeftButton);
    EXPECT_EQ(dialogs_->warnings, (std::vector<QString>{box})) << typed.left(40).toStdString();
    EXPECT_FALSE(window_->run_control().run_active());
  }
}

TEST_F(AddressWindowTest, NotificationsListenOnIpv6) {
  if (const std::string why = testsupport::ipv6_loopback_missing(); !why.empty())
    GTEST_SKIP() << "no IPv6 loopback here: " << why;
  // Set before the window is opened and before snmptrap runs, so that saved state goes to the
  // test's own directory. The child process inherits both variables.
  qputenv("XDG_STATE_HOME", (test_home() + QStringLiteral("/state")).toLocal8Bit());
  qputenv("SNMP_PERSISTENT_DIR", (test_home() + QStringLiteral("/net-snmp")).toLocal8Bit());
  QTest::keyClick(window_.get(), Qt::Key_L, Qt::ControlModifier);
  auto* notifications = window_->findChild<app::NotificationsWindow*>(QStringLiteral("notificationsWindow"));
  ASSERT_NE(notifications, nullptr);
  auto* address = notifications->findChild<QComboBox*>(QStringLiteral("listenAddress"));
  ASSERT_NE(address, nullptr);
  EXPECT_GE(address->findText("::"), 0);
  // A missing entry gives -1, which would clear the combo box's selection when used as an index
  // below, so the test stops here in that case.
  ASSERT_GE(address->findText("::1"), 0);
  address->setCurrentIndex(address->findText("::1"));
  // Port 0 lets the system choose a free port, so the test cannot collide with another listener;
  // the real number is read from port() once receiving.
  notifications->findChild<QSpinBox*>(QStringLiteral("listenPort"))->setValue(0);
  QTest::mouseClick(notifications->findChild<QPushButton*>(QStringLiteral("startButton")), Qt::LeftButton);
  ASSERT_TRUE(notifications->receiving());
  const std::string port = std::to_string(notifications->port());
  EXPECT_TRUE(notifications->findChild<QLabel*>(QStringLiteral("statusLabel"))->text().contains(
      QString::fromStdString("[::1]:" + port)));
  // Starts as a failure, so the check below passes only if the command reported success.
  int status = -1;
  testsupport::run_command({"snmptrap", "-v2c", "-c", "public", "udp6:[::1]:" + port, "", "1.3.6.1.6.3.1.1.5.3"},
                           &status);
  ASSERT_EQ(status, 0);
  // snmptrap ends without waiting for a reply, so its success does not mean the row is there yet;
  // the test waits up to 10 seconds for it.
  ASSERT_TRUE(wait_for([&] { return notifications->proxy()->rowCount() == 1; }, 10000));
  const QString sender = notifications->proxy()->index(0, app::NotificationModel::kSender).data().toString();
  // The sending port is picked by the system and differs from run to run, so only the address part
  // is compared.
  EXPECT_TRUE(sender.startsWith("[::1]:")) << sender.toStdString();
  notifications->stop();
}

}  // namespace
}  // namespace apptest
