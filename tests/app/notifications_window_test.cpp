// Tools > Notifications in the real window (offscreen): notifications from
// net-snmp's snmptrap and snmpinform on 127.0.0.1 arrive in the list by name,
// the selected one's bindings show below, the filter, Clear and Export CSV
// work, SNMPv3 users entered in the window are used and never saved, and a
// port that cannot be had is refused with a warning.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "agents.h"
#include "mib/store.h"
#include "notify/notification_model.h"
#include "notify/notifications_window.h"
#include "window_fixture.h"

namespace apptest {
namespace {

// These tests work the window through its named widgets, have net-snmp's command line tools send
// to the port it listens on, and read the rows back from the proxy model, so they see what the
// filtered list shows. The fixture opens the window but leaves it stopped. A test that needs
// traffic calls start_on_loopback() before target(), because the port is known only then. A sent
// message reaches the list some time after its tool has ended, so tests poll with wait_for before
// they read cells.
class NotificationsWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The receiver's engine state, and the senders' own, in the test's home.
    qputenv("XDG_STATE_HOME", (test_home() + QStringLiteral("/state")).toLocal8Bit());
    // net-snmp keeps its persistent engine state in the first directory and looks for its
    // configuration files in the second, so an snmp.conf of whoever runs the tests cannot change
    // what the tools send.
    qputenv("SNMP_PERSISTENT_DIR", (test_home() + QStringLiteral("/net-snmp")).toLocal8Bit());
    qputenv("SNMPCONFPATH", (test_home() + QStringLiteral("/net-snmp")).toLocal8Bit());
    QAction* action = window_->findChild<QAction*>(QStringLiteral("notificationsAction"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    QTest::keyClick(window_.get(), Qt::Key_L, Qt::ControlModifier);
    // Looked up after the shortcut, so the fixture does not need the window to exist before it is
    // first opened.
    notifications_ = window_->findChild<app::NotificationsWindow*>(QStringLiteral("notificationsWindow"));
    ASSERT_NE(notifications_, nullptr);
    ASSERT_TRUE(wait_for([this] { return notifications_->isVisible(); }));
  }
  // googletest runs TearDown even when an ASSERT in SetUp failed, so the pointer may still be null
  // here. The receiver is stopped before the base class takes the main window down.
  void TearDown() override {
    if (notifications_ != nullptr) notifications_->stop();
    WindowTest::TearDown();
  }

  // Finds a child by type and object name. A function that returns a value cannot use ASSERT, so a
  // miss is recorded with the name and null is returned; callers use the result unchecked and must
  // name a widget that exists.
  template <typename T>
  T* find(const char* name) const {
    T* w = notifications_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Starts the receiver by way of the form, as a user would. ASSERT_TRUE needs a void function
  // and, when it fails, leaves this helper only, not the test that called it.
  void start_on_loopback() {
    find<QComboBox>("listenAddress")->setCurrentText(QStringLiteral("127.0.0.1"));
    find<QSpinBox>("listenPort")->setValue(0);  // any free port
    QTest::mouseClick(find<QPushButton>("startButton"), Qt::LeftButton);
    ASSERT_TRUE(notifications_->receiving()) << find<QLabel>("statusLabel")->text().toStdString();
    EXPECT_FALSE(find<QPushButton>("startButton")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("addUser")->isEnabled());  // users may be added while receiving
    EXPECT_FALSE(find<QPushButton>("removeUser")->isEnabled());
  }
  // Call it only while receiving: the form asked for port 0, so the number to send to is the one
  // the system picked.
  std::string target() const { return "127.0.0.1:" + std::to_string(notifications_->port()); }

  // Returns the tool's exit status. It starts at -1, so a command that never sets it does not pass
  // for a success; the tool's error text is dropped.
  static int run(const std::vector<std::string>& argv) {
    int status = -1;
    std::string err;
    testsupport::run_command(argv, &status, &err);
    return status;
  }
  // Rows are counted in the proxy, so with a filter set row 0 is the first match and not the first
  // arrival. A cell outside the model reads as an empty string.
  QString cell(int row, int column) const {
    return notifications_->proxy()->index(row, column).data().toString();
  }
  int rows() const { return notifications_->proxy()->rowCount(); }

  // Not owned here: it is a child of window_ and goes with it.
  app::NotificationsWindow* notifications_ = nullptr;
};

TEST_F(NotificationsWindowTest, NotificationsArriveByNameWithFilterAndCsv) {
  // The checks by name below need IF-MIB loaded; without it they would all fail for a reason that
  // is hard to see.
  ASSERT_NE(mib::current()->find("IF-MIB::linkDown"), nullptr);
  start_on_loopback();
  ASSERT_EQ(run({"snmptrap", "-v2c", "-c", "public", target(), "", "1.3.6.1.6.3.1.1.5.3", "1.3.6.1.2.1.2.2.1.1.2",
                 "i", "2"}),
            0);
  // Unlike a trap, an inform is acknowledged: snmpinform exits with 0 only when the receiver has
  // answered it.
  EXPECT_EQ(run({"snmpinform", "-v2c", "-c", "public", target(), "", "1.3.6.1.6.3.1.1.5.4"}), 0);
  ASSERT_EQ(run({"snmptrap", "-v1", "-c", "public", target(), "1.3.6.1.4.1.8072.3.2.10", "192.0.2.5", "6", "17", ""}),
            0);
  // The tools ran one after the other, so the rows stand in sending order: linkDown, linkUp, then
  // the v1 trap.
  ASSERT_TRUE(wait_for([this] { return rows() == 3; }, 10000)) << rows();
  using M = app::NotificationModel;
  EXPECT_EQ(cell(0, M::kNotification), QStringLiteral("IF-MIB::linkDown"));
  // The mask is the first letter and seven stars whatever the length: "public" has six letters and
  // "ops-net" in a later test has seven, yet both show as eight characters.
  EXPECT_EQ(cell(0, M::kVersion), QStringLiteral("v2c community p*******"));
  EXPECT_EQ(cell(0, M::kKind), QStringLiteral("Trap"));
  // The port is whichever one the sending tool was given, so only the address is compared.
  EXPECT_TRUE(cell(0, M::kSender).startsWith(QStringLiteral("127.0.0.1:")));
  // The summary leaves out sysUpTime.0 and snmpTrapOID.0, which every notification has.
  EXPECT_EQ(cell(0, M::kBindings), QStringLiteral("IF-MIB::ifIndex.2 = 2"));
  // A notification of today shows its time of day alone.
  EXPECT_EQ(cell(0, M::kTime).size(), 12) << cell(0, M::kTime).toStdString();
  EXPECT_EQ(cell(1, M::kNotification), QStringLiteral("IF-MIB::linkUp"));
  EXPECT_EQ(cell(1, M::kKind), QStringLiteral("Inform"));
  EXPECT_EQ(cell(2, M::kVersion), QStringLiteral("v1 community p*******"));

  // The selected notification's bindings, by name.
  QTableView* list = find<QTableView>("notificationList");
  list->selectRow(0);
  QTableWidget* bindings = find<QTableWidget>("bindingsView");
  // The table leaves nothing out, unlike the summary: sysUpTime.0 and snmpTrapOID.0 come first,
  // which puts ifIndex.2 in row 2.
  ASSERT_EQ(bindings->rowCount(), 3);
  EXPECT_EQ(bindings->item(2, 0)->text(), QStringLiteral("IF-MIB::ifIndex.2"));
  EXPECT_EQ(bindings->item(2, 1)->text(), QStringLiteral("2"));

  // The filter looks at every binding too: snmpTrapAddress.0 is the v1 trap's fifth.
  QLineEdit* filter = find<QLineEdit>("filterEdit");
  // Typed in lower case it still finds linkUp, so the filter ignores case.
  QTest::keyClicks(filter, QStringLiteral("linkup"));
  EXPECT_EQ(rows(), 1);
  // Without this the next keys would be added to "linkup" and match nothing.
  filter->clear();
  QTest::keyClicks(filter, QStringLiteral("192.0.2.5"));
  ASSERT_EQ(rows(), 1);
  EXPECT_EQ(cell(0, M::kVersion), QStringLiteral("v1 community p*******"));

  // Export CSV writes what the filter shows.
  const QString csv_path = test_home() + QStringLiteral("/notifications.csv");
  // Stands in for the file dialog, which would wait for a user. The path is captured by reference,
  // so the chooser must not be called once this test has ended.
  notifications_->set_save_chooser([&csv_path](QWidget*) { return std::optional<QString>(csv_path); });
  QTest::mouseClick(find<QPushButton>("exportCsv"), Qt::LeftButton);
  QFile csv(csv_path);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = csv.readAll().split('\n');
  // An export that ignored the filter would write three rows and give five pieces.
  ASSERT_EQ(lines.size(), 3);  // header, one row, the empty piece after the last line end
  // Lines end in CR LF; splitting at LF leaves the CR on each of them.
  EXPECT_EQ(lines[0], QByteArray("Time,Sender,Version,Kind,Notification,Bindings\r"));
  EXPECT_TRUE(lines[1].contains(",v1 community p*******,Trap,")) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].contains("NET-SNMP-TC::linux.0.17,")) << lines[1].toStdString();  // enterprise.0.specific
  EXPECT_TRUE(lines[1].contains("SNMP-COMMUNITY-MIB::snmpTrapAddress.0 = 192.0.2.5")) << lines[1].toStdString();
  EXPECT_FALSE(lines[1].contains("public"));

  // The filter goes first, so that no rows afterwards means an empty list and not merely one
  // without matches.
  filter->clear();
  QTest::mouseClick(find<QPushButton>("clearButton"), Qt::LeftButton);
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(bindings->rowCount(), 0);
  EXPECT_TRUE(find<QLabel>("statusLabel")->text().contains(QStringLiteral(": 0 notifications, 0 listed.")));
}

// One user is added before the receiver starts and one while it runs, and each is then proved by a
// notification sent with that user's pass phrases. The search of the settings comes last, when
// everything that might have been saved has been entered.
TEST_F(NotificationsWindowTest, Snmpv3UsersAreUsedAndTheirPassPhrasesNeverSaved) {
  find<QLineEdit>("userName")->setText(QStringLiteral("ops"));
  find<QComboBox>("authProtocol")->setCurrentText(QStringLiteral("SHA1"));
  find<QLineEdit>("authPassword")->setText(QStringLiteral("ops-window-auth"));
  find<QComboBox>("privProtocol")->setCurrentText(QStringLiteral("AES128"));
  find<QLineEdit>("privPassword")->setText(QStringLiteral("ops-window-priv"));
  QTest::mouseClick(find<QPushButton>("addUser"), Qt::LeftButton);
  ASSERT_EQ(notifications_->user_names(), std::vector<QString>{QStringLiteral("ops")});
  EXPECT_EQ(find<QTableWidget>("usersTable")->item(0, 2)->text(), QStringLiteral("AES128"));
  // Adding a user empties the pass phrase fields, and that is what makes the next user incomplete:
  // only a name and a privacy protocol are set for it.
  EXPECT_TRUE(find<QLineEdit>("authPassword")->text().isEmpty());
  // A user the fields cannot make is refused with a box.
  find<QLineEdit>("userName")->setText(QStringLiteral("half"));
  find<QComboBox>("privProtocol")->setCurrentText(QStringLiteral("DES"));
  QTest::mouseClick(find<QPushButton>("addUser"), Qt::LeftButton);
  ASSERT_FALSE(dialogs_->warnings.empty());
  EXPECT_EQ(dialogs_->warnings.back(), QStringLiteral("The user cannot be added: an authentication pass phrase is missing."));

  start_on_loopback();
  // A trap's keys belong to the sender's engine, whose ID is given with -e. The window was told
  // only the pass phrases, so the receiver has to work out the keys for an ID it first meets in
  // the message.
  ASSERT_EQ(run({"snmptrap", "-e", "0x80001F8880FEEDF00D", "-v3", "-l", "authPriv", "-u", "ops", "-a", "SHA", "-A",
                 "ops-window-auth", "-x", "AES", "-X", "ops-window-priv", target(), "", "1.3.6.1.6.3.1.1.5.1"}),
            0);
  ASSERT_TRUE(wait_for([this] { return rows() == 1; }, 10000));
  EXPECT_EQ(cell(0, app::NotificationModel::kVersion), QStringLiteral("v3 authPriv user ops"));
  EXPECT_EQ(cell(0, app::NotificationModel::kNotification), QStringLiteral("SNMPv2-MIB::coldStart"));

  // Users are added while receiving, and taken at once; a pass phrase shorter
  // than 8 characters is refused.
  find<QLineEdit>("userName")->setText(QStringLiteral("late"));
  find<QComboBox>("authProtocol")->setCurrentText(QStringLiteral("HMAC192SHA256"));
  find<QLineEdit>("authPassword")->setText(QStringLiteral("short"));
  find<QComboBox>("privProtocol")->setCurrentText(QStringLiteral("None"));
  QTest::mouseClick(find<QPushButton>("addUser"), Qt::LeftButton);
  EXPECT_EQ(dialogs_->warnings.back(), QStringLiteral("The user cannot be added: the authentication pass phrase is "
                                                      "shorter than 8 characters (RFC 3414 asks for at least 8)."));
  // A refusal leaves the other fields as they were, so correcting the pass phrase alone is enough
  // for the second click to add the user.
  find<QLineEdit>("authPassword")->setText(QStringLiteral("late-window-auth"));
  QTest::mouseClick(find<QPushButton>("addUser"), Qt::LeftButton);
  // These are "ops" and "late"; the refused "half" left nothing behind.
  ASSERT_EQ(notifications_->user_names().size(), 2u);
  ASSERT_EQ(run({"snmptrap", "-e", "0x80001F8880FEEDF00E", "-v3", "-l", "authNoPriv", "-u", "late", "-a", "SHA-256",
                 "-A", "late-window-auth", target(), "", "1.3.6.1.6.3.1.1.5.2"}),
            0);
  ASSERT_TRUE(wait_for([this] { return rows() == 2; }, 10000));
  EXPECT_EQ(cell(1, app::NotificationModel::kVersion), QStringLiteral("v3 authNoPriv user late"));

  // QSettings may hold changes back in memory; they must be on disk before the files are searched.
  QSettings().sync();
  QDir settings(test_home() + QStringLiteral("/settings"));
  for (const QString& file : settings.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
    QFile f(settings.filePath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Both pass phrases of "ops" begin with these letters, so one search of the raw bytes finds
    // either, under whatever key.
    EXPECT_FALSE(text.contains("ops-window")) << file.toStdString();
  }
  // QSettings puts an application's file in a folder named after its organization, so the search
  // goes one level down as well.
  for (const QString& dir : settings.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QDir sub(settings.filePath(dir));
    for (const QString& file : sub.entryList(QDir::Files)) {
      QFile f(sub.filePath(file));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_FALSE(f.readAll().contains("ops-window")) << file.toStdString();
    }
  }
}

// The last refused messages, newest first, name their sender, version, user
// and reason, never a community; and when the memory budget is reached the
// oldest rows go and the status line says how many.
TEST_F(NotificationsWindowTest, RefusedMessagesAreListedAndTheBudgetIsSaid) {
  start_on_loopback();
  // Nobody added this user, so the message is refused, yet snmptrap exits with 0 because a trap
  // gets no answer.
  ASSERT_EQ(run({"snmptrap", "-e", "0x80001F8880FEEDF010", "-v3", "-l", "authNoPriv", "-u", "stranger", "-a", "SHA",
                 "-A", "stranger-pass", target(), "", "1.3.6.1.6.3.1.1.5.1"}),
            0);
  // A Get sent to the receiver, with a community that is never shown.
  ASSERT_EQ(run({"snmpget", "-v2c", "-c", "secretcom", "-r", "0", "-t", "0.2", target(), "1.3.6.1.2.1.1.1.0"}) == 0,
            false);
  // The Get goes unanswered, so snmpget fails as expected; -r 0 keeps it from sending again, which
  // would add further refused rows. As the later message it stands in row 0.
  QTableWidget* refused = find<QTableWidget>("refusedView");
  ASSERT_TRUE(wait_for([refused] { return refused->rowCount() == 2; }, 10000)) << refused->rowCount();
  EXPECT_EQ(refused->item(0, 2)->text(), QStringLiteral("v2c"));
  // A v2c message has no user, and the community must not turn up in that column instead.
  EXPECT_EQ(refused->item(0, 3)->text(), QString());
  EXPECT_EQ(refused->item(0, 4)->text(), QStringLiteral("not a notification"));
  EXPECT_TRUE(refused->item(0, 1)->text().startsWith(QStringLiteral("127.0.0.1:")));
  EXPECT_EQ(refused->item(1, 2)->text(), QStringLiteral("v3"));
  EXPECT_EQ(refused->item(1, 3)->text(), QStringLiteral("stranger"));
  EXPECT_EQ(refused->item(1, 4)->text(), QStringLiteral("unknown user"));
  for (int r = 0; r < refused->rowCount(); ++r) {
    for (int c = 0; c < refused->columnCount(); ++c) EXPECT_FALSE(refused->item(r, c)->text().contains("secret"));
  }

  // A budget of a few notifications: the oldest go, and the window says so.
  notifications_->log()->set_budget(8 << 10);
  // The value of ifIndex.2 counts from 0 to 11, so a row's summary tells which notification it
  // came from.
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(run({"snmptrap", "-v2c", "-c", "public", target(), "", "1.3.6.1.6.3.1.1.5.3", "1.3.6.1.2.1.2.2.1.1.2",
                   "i", std::to_string(i)}),
              0);
  }
  QLabel* status = find<QLabel>("statusLabel");
  // The status counts what was received, dropped or not. Waiting for 12 rows would never end, as
  // the budget of 8 << 10 = 8192 bytes holds fewer.
  ASSERT_TRUE(wait_for([status] { return status->text().contains(QStringLiteral(": 12 notifications")); }, 10000))
      << status->text().toStdString();
  EXPECT_LT(rows(), 12);
  EXPECT_GT(rows(), 0);
  // No filter is set, so the list must match the log exactly: a row dropped from the log has to
  // leave the model too.
  EXPECT_EQ(static_cast<std::size_t>(rows()), notifications_->log()->size());
  EXPECT_TRUE(status->text().contains(
      QStringLiteral("(%1 older ones dropped to stay within 8 KiB of memory)").arg(12 - rows())))
      << status->text().toStdString();
  // The newest stays, at the end. If 5 rows were left they would be those ending in 7 to 11, and
  // the status would say 7 were dropped.
  EXPECT_TRUE(cell(rows() - 1, app::NotificationModel::kBindings).endsWith(QStringLiteral(" = 11")));
}

// The time carries the date when it is not today's; a long summary is cut.
TEST(NotificationModel, TheDateWhenNotTodayAndBoundedTexts) {
  // There is no window fixture in this test, so it sees to the application object itself.
  apptest::ensure_application();
  auto log = std::make_shared<notify::Log>();
  app::NotificationModel model;
  model.set_log(log);
  std::vector<notify::EntryPtr> entries;
  // 49 hours back is another date at whatever time of day the test runs, even across a clock
  // change of an hour.
  for (const auto when : {std::chrono::system_clock::now() - std::chrono::hours(49), std::chrono::system_clock::now()}) {
    notify::Entry e;
    e.time = when;
    // A binding takes at least 27 characters in the summary, as in "1.3.6.1.2.1.2.2.1.1.0 = 0; ",
    // so 5000 of them would make 135,000 or more if nothing cut them.
    for (int i = 0; i < 5000; ++i) {
      snmp::Vb vb(snmp::Oid("1.3.6.1.2.1.2.2.1.1." + std::to_string(i)));
      vb.set_int32(i);
      e.notification.vbs.push_back(vb);
    }
    log->add(std::move(e));
  }
  // Taken when the log already holds both entries but the model has no rows yet, so the growth
  // measured below is the model's share alone.
  const std::size_t before = log->bytes();
  model.append(log->since(0, 10), notify::Naming{});
  ASSERT_EQ(model.rowCount(), 2);
  const QString old = model.index(0, app::NotificationModel::kTime).data().toString();
  // Ten characters of date, a space and the twelve of the time.
  EXPECT_EQ(old.size(), 23) << old.toStdString();  // "2025-03-01 14:05:09.042"
  EXPECT_EQ(old.mid(4, 1), QStringLiteral("-"));
  EXPECT_EQ(model.index(1, app::NotificationModel::kTime).data().toString().size(), 12);
  const QString summary = model.index(1, app::NotificationModel::kBindings).data().toString();
  EXPECT_EQ(summary.size(), app::NotificationModel::kMostShown);
  EXPECT_TRUE(summary.startsWith(QStringLiteral("1.3.6.1.2.1.2.2.1.1.0 = 0; ")));
  // What the rows keep is charged to the log, and bounded.
  EXPECT_GT(log->bytes(), before);
  // The 2 is for the two rows. The limit for a row does not depend on its number of bindings: 16
  // pointers, 128 bytes where a pointer has 8, and three times kMostFiltered.
  EXPECT_LT(log->bytes() - before, 2 * (sizeof(void*) * 16 + 3 * app::NotificationModel::kMostFiltered));
}

// Without communities every one is taken, and the window says so; with them
// only theirs, the others counted, the communities shown masked and never saved.
TEST_F(NotificationsWindowTest, CommunitiesListedAreTheOnlyOnesTaken) {
  EXPECT_EQ(notifications_->communities_note()->text(), QStringLiteral("None listed: every community is accepted."));
  QLineEdit* community = find<QLineEdit>("community");
  EXPECT_EQ(community->echoMode(), QLineEdit::Password);
  community->setText(QStringLiteral("ops-net"));
  QTest::mouseClick(find<QPushButton>("addCommunity"), Qt::LeftButton);
  EXPECT_EQ(community->text(), QString());
  EXPECT_EQ(notifications_->community_count(), 1u);
  EXPECT_EQ(notifications_->communities_note()->text(), QStringLiteral("Only the community listed is accepted."));
  auto* list = find<QComboBox>("communitiesList");
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->itemText(0), QStringLiteral("o*******"));
  start_on_loopback();
  // Unlike users, communities cannot be added while receiving.
  EXPECT_FALSE(find<QPushButton>("addCommunity")->isEnabled());
  // This one is refused and the next is taken, but both tools exit with 0, so only the window can
  // tell them apart.
  ASSERT_EQ(run({"snmptrap", "-v2c", "-c", "public", target(), "", "1.3.6.1.6.3.1.1.5.3"}), 0);
  ASSERT_EQ(run({"snmptrap", "-v2c", "-c", "ops-net", target(), "", "1.3.6.1.6.3.1.1.5.4"}), 0);
  ASSERT_TRUE(wait_for([this] { return rows() == 1; }, 10000)) << rows();
  EXPECT_EQ(cell(0, app::NotificationModel::kVersion), QStringLiteral("v2c community o*******"));
  // The refused trap makes no row and shows only in this count, which may be updated at another
  // moment than the list, hence a wait of its own.
  ASSERT_TRUE(wait_for([this] { return find<QLabel>("statusLabel")->text().contains("1 unknown community"); }, 10000))
      << find<QLabel>("statusLabel")->text().toStdString();
  for (const QString& key : QSettings().allKeys()) EXPECT_FALSE(QSettings().value(key).toString().contains("ops-net"));
}

TEST_F(NotificationsWindowTest, APortInUseIsRefusedWithAWarning) {
  // A UDP socket of the test's own occupies the port. It is bound with port 0, so the system picks
  // a free one, and getsockname then tells which to enter in the form.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  find<QComboBox>("listenAddress")->setCurrentText(QStringLiteral("127.0.0.1"));
  find<QSpinBox>("listenPort")->setValue(ntohs(a.sin_port));
  // The socket has to stay open until this click has been handled, or the port would be free and
  // the start would succeed.
  QTest::mouseClick(find<QPushButton>("startButton"), Qt::LeftButton);
  ::close(fd);
  EXPECT_FALSE(notifications_->receiving());
  ASSERT_FALSE(dialogs_->warnings.empty());
  EXPECT_TRUE(dialogs_->warnings.back().startsWith(
      QStringLiteral("cannot listen on 127.0.0.1:%1: the port is in use").arg(ntohs(a.sin_port))))
      << dialogs_->warnings.back().toStdString();
  // After a refusal the form is ready for another try with a different port.
  EXPECT_TRUE(find<QPushButton>("startButton")->isEnabled());
}

}  // namespace
}  // namespace apptest
