// The Recent list: the last ten distinct devices used, most recent first,
// filled back into the fields; the demo agent first when scripts/run.sh
// started it; never a community or a pass phrase in the settings.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "agents.h"
#include "menus.h"
#include "ops/outcome.h"
#include "recent/recent_devices.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "run/testing.h"
#include "window_fixture.h"

namespace apptest {
namespace {

class RecentDevicesTest : public WindowTest {
 protected:
  void TearDown() override {
    qunsetenv("SNMP_BROWSER_DEMO_AGENT");
    WindowTest::TearDown();
  }
  // The menu as it opens: its items' texts.
  QStringList offered() {
    QMenu* menu = window_->menus().recent;
    emit menu->aboutToShow();
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    return texts;
  }
  // A run of any version whose worker sends nothing.
  void run_fake_workers() {
    run::WorkerTable table = run::default_worker_table();
    table.get = table.get_next = table.get_bulk = table.walk = [](std::string, std::string, std::string, std::string,
                                                                  std::string, ops::AppendOutput append,
                                                                  ops::FinishRun finish, std::u16string) {
      append(u"a line");
      finish(u"answered");  // the run's outcome (run/testing.h)
    };
    table.get_v3 = table.get_next_v3 = table.get_bulk_v3 = table.walk_v3 =
        [](std::string, std::string, std::string, std::string, std::string, ops::AppendOutput append,
           ops::FinishRun finish, std::u16string, std::string, std::string, std::string, std::string, std::string) {
          append(u"a line");
          finish(u"answered");  // the run's outcome (run/testing.h)
        };
    window_->run_control().set_worker_table_for_testing(table);
    edit(run::kAddress)->setText("127.0.0.1");
    QTest::mouseClick(button(run::kStart), Qt::LeftButton);
    ASSERT_TRUE(wait_for([this] { return idle(); }));
    window_->run_control().reset_worker_table_for_testing();
  }
  void choose(int index) {
    QMenu* menu = window_->menus().recent;
    emit menu->aboutToShow();
    menu->actions().at(index)->trigger();
  }
};

TEST_F(RecentDevicesTest, KeepsTheLastTenDistinctDevicesAndNoSecret) {
  EXPECT_EQ(offered(), QStringList{"No device used yet"});
  const QStringList secrets = {"Comm-secret-4711", "Auth-secret-0815", "Priv-secret-2342"};
  // Twelve devices, then the third again: it comes first, and the first two are gone.
  for (int i = 1; i <= 13; ++i) {
    const int device = i == 13 ? 3 : i;
    // Even devices use v3 and odd ones v2c: device 12 is port 1012 with v3, device 3 is port 1003
    // with v2c.
    const bool v3 = device % 2 == 0;
    list(run::kVersion)->setCurrentIndex(v3 ? 1 : 0);
    edit(run::kPort)->setText(QString::number(1000 + device));
    edit(run::kCommunity)->setText(secrets[0]);
    edit(run::kContext)->setText(device == 4 ? QStringLiteral("ctx4") : QString());
    edit(run::kAuthUser)->setText(QStringLiteral("user%1").arg(device));
    edit(run::kAuthPassword)->setText(secrets[1]);
    list(run::kAuthProtocol)->setCurrentText("SHA1");
    list(run::kPrivProtocol)->setCurrentText("AES128");
    edit(run::kPrivPassword)->setText(secrets[2]);
    edit(run::kTimeout)->setText(device == 6 ? "7" : "1");
    run_fake_workers();
  }
  // After twelve runs the list holds 12 down to 3. Running 3 again moves it to the front without a
  // second entry, giving 3, 12, 11 and so on down to 4. Index 7 is therefore device 6 and index 9
  // is device 4.
  const QStringList menu = offered();
  ASSERT_EQ(menu.size(), 10);
  EXPECT_EQ(menu[0], "&1  127.0.0.1:1003  v2c");
  EXPECT_EQ(menu[1], "&2  127.0.0.1:1012  v3  user user12  SHA1/AES128");
  // The time-out is named here because it is 7; the entries run with 1 do not mention it.
  EXPECT_EQ(menu[7], "&8  127.0.0.1:1006  v3  user user6  SHA1/AES128  time-out 7 s");
  EXPECT_EQ(menu[8], "&9  127.0.0.1:1005  v2c");
  EXPECT_EQ(menu[9], "&0  127.0.0.1:1004  v3  user user4  SHA1/AES128  context ctx4");

  // The settings file holds none of the secrets typed for these runs.
  QSettings().sync();
  QFile file(QSettings().fileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << QSettings().fileName().toStdString();
  const QByteArray stored = file.readAll();
  // Shows that the right file was read and the devices were written to it; without this the search
  // for secrets could pass on an empty file.
  EXPECT_TRUE(stored.contains("1012"));
  for (const QString& secret : secrets) EXPECT_FALSE(stored.contains(secret.toUtf8())) << secret.toStdString();

  // Choosing one fills the fields it names, and leaves the secrets to type.
  edit(run::kAuthPassword)->clear();
  // Device 4, the one with a context. Its values differ from those left in the fields by the last
  // run, device 3, so the checks below see them being filled in.
  choose(9);
  EXPECT_EQ(edit(run::kPort)->text(), "1004");
  EXPECT_EQ(list(run::kVersion)->currentText(), "v3");
  EXPECT_EQ(edit(run::kContext)->text(), "ctx4");
  EXPECT_EQ(edit(run::kAuthUser)->text(), "user4");
  EXPECT_EQ(list(run::kAuthProtocol)->currentText(), "SHA1");
  EXPECT_EQ(list(run::kPrivProtocol)->currentText(), "AES128");
  EXPECT_EQ(edit(run::kTimeout)->text(), "1");
  // The focus goes to the emptied pass phrase field, the first thing left to type.
  EXPECT_EQ(QApplication::focusWidget(), control(run::kAuthPassword));

  // A refused run is no device used.
  edit(run::kAddress)->setText("10.0.0");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  EXPECT_FALSE(offered().join(' ').contains("10.0.0"));
}

// Only a run that reached its device changes the list: a time-out, a report
// or a wrong digest leaves the entry that worked (a snapshot's port on the
// loopback is never listed: snapshot_window_test.cpp).
TEST_F(RecentDevicesTest, OnlyARunThatGotAnAnswerIsListed) {
  testsupport::SnmpdOptions options;
  options.limited_view = true;
  testsupport::SnmpdAgent agent(options);
  testsupport::SilentPeer silent;
  edit(run::kAddress)->setText("127.0.0.1");
  edit(run::kCommunity)->setText("public");
  list(run::kRequestType)->setCurrentText("Get");
  edit(run::kOid)->setText("1.3.6.1.2.1.1.5.0");
  const auto run_against = [this](int port) {
    edit(run::kPort)->setText(QString::number(port));
    QTest::mouseClick(button(run::kStart), Qt::LeftButton);
    ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));
  };
  const QString worked = QStringLiteral("&1  127.0.0.1:%1  v2c").arg(agent.port());
  run_against(agent.port());
  EXPECT_EQ(offered(), QStringList{worked});

  // No answer: a time-out, then v3 reports (unknown user, wrong digest).
  run_against(silent.port());
  EXPECT_EQ(offered(), QStringList{worked});
  list(run::kVersion)->setCurrentText("v3");
  list(run::kAuthProtocol)->setCurrentText("SHA1");
  edit(run::kAuthPassword)->setText("not-the-pass-phrase");
  for (const char* user : {"nobody-here", "sha"}) {
    SCOPED_TRACE(user);
    edit(run::kAuthUser)->setText(user);
    run_against(agent.port());
    EXPECT_NE(window_->run_control().last_run_outcome(), ops::RunOutcome::answered);
    EXPECT_EQ(offered(), QStringList{worked});
  }
  // The right pass phrase: the v3 way in is listed first.
  edit(run::kAuthPassword)->setText(QString::fromStdString(testsupport::snmpd_user("sha").auth_pass));
  run_against(agent.port());
  EXPECT_EQ(offered(), (QStringList{QStringLiteral("&1  127.0.0.1:%1  v3  user sha  SHA1").arg(agent.port()),
                                    QStringLiteral("&2  127.0.0.1:%1  v2c").arg(agent.port())}));
}

TEST_F(RecentDevicesTest, TheWindowStillStartsWithTheDefaults) {
  edit(run::kPort)->setText("1161");
  run_fake_worker(u"a line\n");
  // The old window is destroyed first; assigning the new one directly would build it while the old
  // one still existed.
  window_.reset();
  window_ = std::make_unique<app::MainWindow>(dialogs_);
  EXPECT_EQ(edit(run::kAddress)->text(), "");
  EXPECT_EQ(edit(run::kPort)->text(), "161");
  // The device of the run is still offered, though the port field is back at 161.
  EXPECT_EQ(offered().size(), 1);
}

TEST_F(RecentDevicesTest, TheDemoAgentComesFirstWhenRunShStartedIt) {
  edit(run::kPort)->setText("2000");
  run_fake_worker(u"a line\n");
  // Besides the good value these are port 0, a port above 65535, a host name, an address part
  // above 255 and the empty string. A value that is not accepted leaves the menu as if the
  // variable were not set.
  const struct {
    const char* value;
    bool offered;
  } cases[] = {
      {"127.0.0.1:1161", true}, {"127.0.0.1:0", false},    {"127.0.0.1:99999", false},
      {"localhost:1161", false}, {"127.0.0.256:1161", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    qputenv("SNMP_BROWSER_DEMO_AGENT", c.value);
    const QStringList menu = offered();
    if (!c.offered) {
      EXPECT_EQ(menu, QStringList{"&1  127.0.0.1:2000  v2c"});
      continue;
    }
    // The demo agent takes number 1 and moves the used device to 2.
    EXPECT_EQ(menu, (QStringList{"&1  127.0.0.1:1161  v2c  (demo agent)", "&2  127.0.0.1:2000  v2c"}));
  }
  // One choice and the community (the README gives it) make the first walk.
  qputenv("SNMP_BROWSER_DEMO_AGENT", "127.0.0.1:1161");
  // Sets v3 and an empty address beforehand, so that the choice has to change both.
  list(run::kVersion)->setCurrentIndex(1);
  edit(run::kAddress)->clear();
  choose(0);
  EXPECT_EQ(edit(run::kAddress)->text(), "127.0.0.1");
  EXPECT_EQ(edit(run::kPort)->text(), "1161");
  EXPECT_EQ(list(run::kVersion)->currentText(), "v2c");
  EXPECT_EQ(list(run::kRequestType)->currentText(), "Walk");
  EXPECT_EQ(QApplication::focusWidget(), control(run::kCommunity));
}

TEST_F(RecentDevicesTest, TheAddressFieldsArrowAndAltDownOpenTheList) {
  auto* address = edit(run::kAddress);
  QAction* arrow = address->findChild<QAction*>("recentDevicesButton");
  ASSERT_NE(arrow, nullptr);
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    if (way == 0) {
      arrow->trigger();
    } else {
      address->setFocus();
      QTest::keyClick(address, Qt::Key_Down, Qt::AltModifier);
    }
    // Both ways must open the same menu object as the one in the menu bar.
    ASSERT_TRUE(wait_for([&] { return QApplication::activePopupWidget() == window_->menus().recent; }, 5000));
    // Closed again so that the second way starts with no popup and cannot pass on the first one's.
    window_->menus().recent->close();
  }
}

}  // namespace
}  // namespace apptest
