// Several runs in one process at once against net-snmp's agent: the main
// window's walk, a table window's Refresh and two watch pollers (SNMPv2c and
// SNMPv3 authPriv), each with its own result and outcome; one stopped while
// the others go on to their ends.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

#include "agents.h"
#include "mib/load.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "table/table_window.h"
#include "watch/poller.h"
#include "window_fixture.h"

namespace apptest {
namespace {

using namespace std::chrono_literals;

// Keeps the polls a poller hands over.
struct Polls {
  std::mutex mutex;
  std::vector<watch::Poll> polls;

  watch::Poller::Sink sink() {
    return [this](watch::Poll poll) {
      std::lock_guard lock(mutex);
      polls.push_back(std::move(poll));
      return true;
    };
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return polls.size();
  }
  // Every poll's one sample is `value`, with no error.
  void expect_all(const std::string& value) {
    std::lock_guard lock(mutex);
    for (const watch::Poll& p : polls) {
      EXPECT_EQ(p.error, "");
      ASSERT_EQ(p.samples.size(), 1u);
      EXPECT_EQ(p.samples[0].text, value);
    }
  }
};

class SideBySideTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window_->mibs().set_store(mib::builtin());
    agent_ = std::make_unique<testsupport::SnmpdAgent>();
    // The main window walks the agent's whole tree.
    edit(run::kAddress)->setText("127.0.0.1");
    edit(run::kPort)->setText(QString::number(agent_->port()));
    edit(run::kCommunity)->setText("public");
    edit(run::kTimeout)->setText("5");
    edit(run::kOid)->setText("");
    list(run::kRequestType)->setCurrentText("Walk");
  }
  void TearDown() override {
    v2c_poller_.reset();
    v3_poller_.reset();
    delete table_;
    WindowTest::TearDown();
    agent_.reset();
  }

  // A table window of sysORTable whose Refresh reads it from the agent.
  void open_table() {
    const auto shape = table::table_shape(mib::builtin(), {1, 3, 6, 1, 2, 1, 1, 9});
    ASSERT_TRUE(shape);
    table_ = new app::TableWindow(table::Table{}, dialogs_);
    app::TableSource source;
    source.device = QStringLiteral("127.0.0.1:%1").arg(agent_->port());
    source.settings.address = u"127.0.0.1";
    source.settings.port = QString::number(agent_->port()).toStdU16String();
    source.settings.version = u"v2c";
    source.settings.community = u"public";
    source.settings.community_sent = u"public";
    source.settings.timeout = u"5";
    source.shape = *shape;
    table_->set_source(source);
  }

  void start_pollers() {
    watch::Target v2c;
    v2c.address = "127.0.0.1";
    v2c.port = static_cast<std::uint16_t>(agent_->port());
    v2c.community = "public";
    v2c.timeout_seconds = 5;
    v2c_poller_ = std::make_unique<watch::Poller>(v2c, std::vector<watch::Watched>{{snmp::Oid("1.3.6.1.2.1.1.5.0")}},
                                                  1s, v2c_polls_.sink());
    const testsupport::V3User& user = testsupport::snmpd_user("sha_aes");
    watch::Target v3 = v2c;
    v3.version = watch::Version::v3;
    v3.auth_protocol = "SHA1";
    v3.user = user.name;
    v3.auth_password = user.auth_pass;
    v3.priv_protocol = "AES128";
    v3.priv_password = user.priv_pass;
    v3_poller_ = std::make_unique<watch::Poller>(v3, std::vector<watch::Watched>{{snmp::Oid("1.3.6.1.2.1.1.4.0")}},
                                                 1s, v3_polls_.sink());
  }

  std::unique_ptr<testsupport::SnmpdAgent> agent_;
  app::TableWindow* table_ = nullptr;
  Polls v2c_polls_;
  Polls v3_polls_;
  std::unique_ptr<watch::Poller> v2c_poller_;
  std::unique_ptr<watch::Poller> v3_poller_;
};

TEST_F(SideBySideTest, FourRunsAtOnceEachWithItsOwnResultAndOutcome) {
  open_table();
  QSignalSpy refreshed(table_, &app::TableWindow::refreshed);
  start_pollers();
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  table_->refresh();
  ASSERT_TRUE(window_->run_control().run_active());
  ASSERT_TRUE(table_->refreshing());

  ASSERT_TRUE(wait_for([&] { return idle() && refreshed.count() == 1; }, 60000));
  ASSERT_TRUE(wait_for([&] { return v2c_polls_.count() >= 2 && v3_polls_.count() >= 2; }, 60000));

  // The walk read the whole tree to its end.
  EXPECT_EQ(window_->run_control().last_run_outcome(), ops::RunOutcome::answered);
  const std::vector<std::u16string> walked = window_->run_control().all_lines();
  ASSERT_GT(walked.size(), 1000u);
  EXPECT_EQ(walked[walked.size() - 3], u"End of MIB Reached");
  EXPECT_EQ(walked.back().rfind(u"Total # of Objects  = ", 0), 0u);
  // The table's rows, read whole.
  EXPECT_EQ(table_->model()->table().end, table::Table::End::complete);
  EXPECT_GE(table_->model()->rowCount(), 5);
  EXPECT_FALSE(table_->end_note()->isVisible());
  // Each poller its own object, over its own version.
  v2c_polls_.expect_all(testsupport::SnmpdAgent::kSysName);
  v3_polls_.expect_all(testsupport::SnmpdAgent::kSysContact);
}

TEST_F(SideBySideTest, OneStoppedWhileTheOthersGoOnToTheirEnds) {
  open_table();
  QSignalSpy refreshed(table_, &app::TableWindow::refreshed);
  start_pollers();
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  table_->refresh();
  // Stop the walk once its first lines are in.
  ASSERT_TRUE(wait_for([&] { return window_->run_control().all_lines().size() > 20 || idle(); }, 60000));
  QTest::mouseClick(button(run::kStop), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return idle(); }, 60000));
  EXPECT_EQ(window_->run_control().last_run_outcome(), ops::RunOutcome::stopped);
  const std::vector<std::u16string> walked = window_->run_control().all_lines();
  ASSERT_FALSE(walked.empty());
  EXPECT_EQ(walked.back().rfind(u"Total # of ", 0), std::u16string::npos);

  // The Refresh and the pollers were not stopped with it.
  ASSERT_TRUE(wait_for([&] { return refreshed.count() == 1; }, 60000));
  EXPECT_EQ(table_->model()->table().end, table::Table::End::complete);
  EXPECT_GE(table_->model()->rowCount(), 5);
  const std::size_t v2c_before = v2c_polls_.count();
  const std::size_t v3_before = v3_polls_.count();
  ASSERT_TRUE(wait_for([&] { return v2c_polls_.count() > v2c_before + 1 && v3_polls_.count() > v3_before + 1; },
                       60000));
  v2c_polls_.expect_all(testsupport::SnmpdAgent::kSysName);
  v3_polls_.expect_all(testsupport::SnmpdAgent::kSysContact);
}

}  // namespace
}  // namespace apptest
