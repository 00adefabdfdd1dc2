// Copy, Save and Find on a walk of snmpd through the real window, in v2c, v3
// and names form: Save writes what the command line prints for the same walk
// (with CR LF), Ctrl+A Ctrl+C copies the same lines, and Find finds the lines
// a plain look at them finds.
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "agents.h"
#include "cli_process.h"
#include "find/find_bar.h"
#include "interface_walk.h"
#include "mib/load.h"
#include "panes/output_panes.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "window_fixture.h"

namespace apptest {
namespace {

constexpr const char* kSubtree = "1.3.6.1.2.1.1.9";  // sysORTable: the same from walk to walk

class LinesOutputTest : public WindowTest {
 protected:
  static void SetUpTestSuite() { agent_ = new testsupport::SnmpdAgent(); }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }

  struct Case {
    const char* name;
    const char* user;  // nullptr: v2c
    bool names;
  };

  void walk(const Case& c) {
    window_->mibs().set_store(mib::builtin());
    window_->set_names_in_lines(c.names);
    edit(run::kAddress)->setText("127.0.0.1");
    edit(run::kPort)->setText(QString::number(agent_->port()));
    edit(run::kTimeout)->setText("5");
    if (c.user) {
      const testsupport::V3User& user = testsupport::snmpd_user(c.user);
      list(run::kVersion)->setCurrentText("v3");
      list(run::kAuthProtocol)->setCurrentText("SHA1");
      edit(run::kAuthUser)->setText(QString::fromStdString(user.name));
      edit(run::kAuthPassword)->setText(QString::fromStdString(user.auth_pass));
      list(run::kPrivProtocol)->setCurrentText("AES128");
      edit(run::kPrivPassword)->setText(QString::fromStdString(user.priv_pass));
    } else {
      list(run::kVersion)->setCurrentText("v2c");
      edit(run::kCommunity)->setText("public");
    }
    edit(run::kOid)->setText(kSubtree);
    list(run::kRequestType)->setCurrentText("Walk");
    for (QCheckBox* box : window_->findChildren<QCheckBox*>())
      if (box->text() == "Subtree only") box->setChecked(true);
    QTest::mouseClick(button(run::kStart), Qt::LeftButton);
    ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));
  }

  std::string cli_walk(const Case& c) const {
    std::vector<std::string> args{"--port", std::to_string(agent_->port()), "--timeout", "5", "--subtree"};
    std::vector<std::string> env;
    if (c.user) {
      const testsupport::V3User& user = testsupport::snmpd_user(c.user);
      args.insert(args.end(), {"--snmp-version", "v3", "--auth-protocol", "SHA1", "--user", user.name,
                               "--priv-protocol", "AES128"});
      env = {"SNMP_AUTH_PASSWORD=" + user.auth_pass, "SNMP_PRIV_PASSWORD=" + user.priv_pass};
    } else {
      env = {"SNMP_COMMUNITY=public"};
    }
    if (c.names) args.push_back("--names");
    args.insert(args.end(), {"--no-snmp-conf", "127.0.0.1", kSubtree});
    env.push_back("HOME=" + test_home().toStdString());
    env.push_back("MIBDIRS=" + test_home().toStdString() + "/no-mibs");
    clitest::CliProcess cli(args, env);
    const clitest::CliResult result = cli.finish(std::chrono::seconds(60));
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }

  app::ResultPane* pane(int number) const { return window_->panes().pane(number); }

  static testsupport::SnmpdAgent* agent_;
};
testsupport::SnmpdAgent* LinesOutputTest::agent_ = nullptr;

TEST_F(LinesOutputTest, CopySaveAndFindGiveTheLinesAsTheyWere) {
  const Case cases[] = {{"v2c", nullptr, false}, {"v3", "sha_aes", false}, {"names", nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    walk(c);

    // Save: the command line's lines, each ended by CR LF.
    QTemporaryDir dir;
    dialogs_->file_name = dir.filePath("walk.txt");
    QTest::mouseClick(button(run::kSaveToFile), Qt::LeftButton);
    ASSERT_TRUE(wait_for([&] { return QFile::exists(*dialogs_->file_name); }));
    QFile file(*dialogs_->file_name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QByteArray expected = QByteArray::fromStdString(cli_walk(c));
    expected.replace("\n", "\r\n");
    ASSERT_GT(saved.count("\r\n"), 5);
    EXPECT_EQ(saved, expected);

    // Copy of every line: the same lines, each ended by a line feed.
    QApplication::clipboard()->clear();
    pane(run::kSelectablePane)->selectAll();
    window_->panes().copy_selection();
    ASSERT_TRUE(wait_for([&] { return !QApplication::clipboard()->text().isEmpty(); }));
    QByteArray copied = QApplication::clipboard()->text().toLatin1();
    copied.replace("\n", "\r\n");
    EXPECT_EQ(copied, saved);

    // Find: a text in any case and an object's name, counted and stepped through.
    const QList<QByteArray> lines = saved.chopped(2).split('\n');
    for (const char* text : {"mib", "sysORDescr"}) {
      SCOPED_TRACE(text);
      std::vector<int> rows;
      for (int i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromLatin1(lines[i]).trimmed();
        const bool hit = std::string_view(text) == "mib"
                             ? line.contains("mib", Qt::CaseInsensitive)
                             : (line.startsWith("Oid = 1.3.6.1.2.1.1.9.1.3.") || line.startsWith("Oid = SNMPv2-MIB::sysORDescr."));
        if (hit) rows.push_back(i);
      }
      ASSERT_FALSE(rows.empty()) << saved.left(600).toStdString();
      QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
      auto* bar = window_->findChild<app::FindBar*>();
      ASSERT_NE(bar, nullptr);
      bar->field()->setText(text);
      ASSERT_TRUE(wait_for([&] { return bar->count_label()->text() == QString("%1 matches").arg(rows.size()); }))
          << bar->count_label()->text().toStdString();
      for (std::size_t i = 0; i < rows.size(); ++i) {
        bar->next();
        ASSERT_TRUE(wait_for([&] { return bar->current_row() == rows[i]; })) << i;
      }
      bar->close_bar();
    }
  }
}

// A walk of many lines served on loopback from a snapshot: Save writes what the
// command line prints for it, line for line; Copy of every line and Find's
// count (both done a slice at a time on a thread at this size) agree with it.
// The 2 000 000-line walk is window_walk_bench's; this one is smaller so that
// the test stays quick on two cores.
TEST_F(LinesOutputTest, ABigWalkSavedIsTheCommandLinesOutput) {
  constexpr std::uint32_t kObjects = 200000;
  std::string error;
  const auto responder = testsupport::serve_interface_walk(kObjects, error);
  ASSERT_TRUE(responder) << error;

  edit(run::kAddress)->setText("127.0.0.1");
  edit(run::kPort)->setText(QString::number(responder->port()));
  edit(run::kCommunity)->setText(QString::fromStdString(responder->community()));
  edit(run::kTimeout)->setText("5");
  edit(run::kOid)->setText("1.3.6.1.2.1.2");
  list(run::kRequestType)->setCurrentText("Walk");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return idle(); }, 300000));
  ASSERT_GT(pane(run::kSelectablePane)->count(), static_cast<int>(kObjects));

  QTemporaryDir dir;
  dialogs_->file_name = dir.filePath("big.txt");
  QTest::mouseClick(button(run::kSaveToFile), Qt::LeftButton);
  QFile file(*dialogs_->file_name);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();

  clitest::CliProcess cli({"--port", std::to_string(responder->port()), "--timeout", "5", "--no-snmp-conf", "127.0.0.1",
                           "1.3.6.1.2.1.2"},
                          {"SNMP_COMMUNITY=" + responder->community(), "HOME=" + test_home().toStdString()});
  const clitest::CliResult result = cli.finish(std::chrono::seconds(300));
  ASSERT_EQ(result.status, 0) << result.err;
  QByteArray expected = QByteArray::fromStdString(result.out);
  expected.replace("\n", "\r\n");
  ASSERT_EQ(saved.size(), expected.size());
  EXPECT_TRUE(saved == expected);

  QApplication::clipboard()->clear();
  pane(run::kSelectablePane)->selectAll();
  window_->panes().copy_selection();
  QByteArray copied = QApplication::clipboard()->text().toLatin1();
  copied.replace("\n", "\r\n");
  EXPECT_TRUE(copied == saved);

  QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
  auto* bar = window_->findChild<app::FindBar*>();
  ASSERT_NE(bar, nullptr);
  bar->field()->setText("value = gigabitethernet0/1");
  const qsizetype expected_matches = QString::fromLatin1(saved).count("Value = GigabitEthernet0/1", Qt::CaseInsensitive);
  ASSERT_GT(expected_matches, 1000);
  EXPECT_TRUE(wait_for([&] { return bar->count_label()->text() == QString("%1 matches").arg(expected_matches); }, 120000))
      << bar->count_label()->text().toStdString();
}

}  // namespace
}  // namespace apptest
