// Tools > Discover... and Ask Many Devices... against the agents of a
// namespace of the test's own (tests/support/scan_lab.h): the table of what
// was found, its filter, CSV and Add to Devices; Stop; a Get across 50 saved
// devices, one silent, and a Walk's tabs. Where no namespace can be made,
// the tests say so and skip.
#include <gtest/gtest.h>

#include <QAction>
#include <QDoubleSpinBox>
#include <QCheckBox>
#include <QProgressBar>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <fstream>
#include <map>
#include <sstream>

#include "devices/profiles.h"
#include "discover/ask_window.h"
#include "discover/discover_menu.h"
#include "discover/discover_window.h"
#include "discover/report.h"
#include "scan_lab.h"
#include "temp_dir.h"
#include "window_fixture.h"

namespace {

// No Secret Service: secrets stay in memory for the Profiles' life.
class NoKeyring final : public devices::Keyring {
 public:
  bool available(std::string& why) override {
    why = "none in this test";
    return false;
  }
  // Refuses every secret with a reason. save_set must still succeed in SetUp, so the Profiles have
  // to cope with a failing store.
  bool store(std::string_view, devices::SecretKind, const devices::SecretText&, std::string& error) override {
    error = "none";
    return false;
  }
  std::optional<devices::SecretText> lookup(std::string_view, devices::SecretKind, std::string&) override {
    // Nothing found, and error is left untouched, so this reads as a missing secret and not as a
    // failure.
    return std::nullopt;
  }
  // Answers success although there is nothing to remove, so the keyring does not stand in the way
  // of deleting a set.
  bool remove(std::string_view, std::optional<devices::SecretKind>, std::string&) override { return true; }
};

// One ScanLab serves the whole suite, while each test has its own folder and Profiles, so no saved
// device passes from one test to the next. Every test starts with two credential sets, lab-v3 and
// lab-public, and no devices.
class DiscoverWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The fixture does not build on WindowTest, so it has to make sure itself that the application
    // object exists before any widget.
    apptest::ensure_application();
    lab_ = new testsupport::ScanLab("i44-win");
  }
  static void TearDownTestSuite() {
    delete lab_;
    lab_ = nullptr;
  }
  void SetUp() override {
    // A skip leaves in_ and profiles_ empty; TearDown still runs, and resetting an empty pointer
    // does nothing.
    if (!lab_->problem().empty()) GTEST_SKIP() << "no network namespace: " << lab_->problem();
    // Entered before a test makes its window, and held until TearDown, so that the scans run
    // inside the lab's network.
    in_ = std::make_unique<testsupport::InNetwork>(lab_->name());
    profiles_ = std::make_unique<devices::Profiles>(home_ / "devices.json", std::make_unique<NoKeyring>());
    const testsupport::V3User& u = testsupport::ScanLab::user();
    devices::CredentialSet v3{"lab-v3", "v3", u.name, "SHA1", "AES128", ""};
    devices::SetSecrets v3_secrets;
    v3_secrets.auth_password = devices::SecretText(u.auth_pass);
    v3_secrets.priv_password = devices::SecretText(u.priv_pass);
    ASSERT_TRUE(profiles_->save_set(v3, {}, &v3_secrets).ok);
    devices::CredentialSet v2c;
    // Only the name is set. The version keeps its default, and the scan lists this set under v2c.
    v2c.name = "lab-public";
    devices::SetSecrets v2c_secrets;
    v2c_secrets.community = devices::SecretText(std::string("public"));
    ASSERT_TRUE(profiles_->save_set(v2c, {}, &v2c_secrets).ok);
  }
  void TearDown() override { in_.reset(); }

  // qWaitFor keeps handling events while it waits, which lets the windows take in results and
  // update their tables.
  static bool wait_for(const std::function<bool()>& condition, int ms = 60000) {
    return QTest::qWaitFor(condition, ms);
  }
  // Reads the view's own model, so rows hidden by the filter are missing here too. The address is
  // the key: two rows with one address would count once.
  static std::map<QString, QStringList> rows(const QTableView* view) {
    std::map<QString, QStringList> out;
    const QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
      out[cells[discover::kAddress]] = cells;
    }
    return out;
  }

  static testsupport::ScanLab* lab_;
  std::unique_ptr<testsupport::InNetwork> in_;
  testsupport::TempDir home_;
  std::unique_ptr<devices::Profiles> profiles_;
};

testsupport::ScanLab* DiscoverWindowTest::lab_ = nullptr;

TEST_F(DiscoverWindowTest, FindsFiltersSavesAndAdds) {
  app::DiscoverWindow w(nullptr, *profiles_);
  w.show();
  w.targets()->setText(QStringLiteral("198.18.1.0/24"));
  for (int i = 0; i < w.sets()->count(); ++i) w.sets()->item(i)->setCheckState(Qt::Checked);
  w.names()->setChecked(false);
  w.timeout()->setValue(3.0);  // a loaded machine's agents may be slow
  ASSERT_TRUE(w.start()) << w.status()->text().toStdString();
  ASSERT_TRUE(wait_for([&] { return !w.running(); })) << w.status()->text().toStdString();
  std::map<QString, QStringList> found = rows(w.table());
  // 53 different addresses. The stopped scan at the end of this test is measured against the same
  // number.
  EXPECT_EQ(found.size(), 53u) << w.status()->text().toStdString();
  EXPECT_EQ(found["198.18.1.10"][discover::kVersions], QStringLiteral("v2c (lab-public), v3 (lab-v3)"));
  EXPECT_EQ(found["198.18.1.20"][discover::kVersions], QStringLiteral("v3 (lab-v3)"));
  // This agent speaks SNMPv3 but accepts neither set. It is still listed, and its engine ID is
  // shown.
  EXPECT_EQ(found["198.18.1.30"][discover::kVersions], QStringLiteral("SNMPv3, credentials unknown"));
  EXPECT_EQ(found["198.18.1.20"][discover::kSysName], QStringLiteral("agent-b"));
  EXPECT_TRUE(found["198.18.1.30"][discover::kEngineId].contains(QStringLiteral("the text \"i44-agent-c\"")));
  // A /24 holds 256 addresses; without the network and the broadcast address, 254 are left.
  EXPECT_TRUE(w.status()->text().contains(QStringLiteral("254 addresses scanned"))) << w.status()->text().toStdString();
  EXPECT_EQ(w.progress()->value(), w.progress()->maximum());

  // The filter takes any column; CSV writes the rows shown.
  w.filter()->setText(QStringLiteral("AGENT-B"));
  // The filter was typed in capitals and the name is agent-b, so the match ignores case.
  ASSERT_EQ(w.table()->model()->rowCount(), 1);
  const std::string csv = home_ / "found.csv";
  QString error;
  ASSERT_TRUE(w.save_csv(QString::fromStdString(csv), &error)) << error.toStdString();
  std::ifstream in(csv);
  std::stringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  // The first 27 characters are three whole headings with their commas (8 + 5 + 9 = 22) and five
  // letters of the fourth.
  EXPECT_EQ(text.substr(0, 27), "Address,Name,Versions,sysNa");
  // The \r\n in front shows that the row starts a line. The Name cell between the two commas is
  // empty because looking up names was switched off.
  EXPECT_NE(text.find("\r\n198.18.1.20,,v3 (lab-v3),agent-b,"), std::string::npos) << text;
  // One line end for the headings and one for the single row shown; rows hidden by the filter
  // would add more.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);

  // Add to Devices: the shown row, named by its sysName, with the set that answered.
  EXPECT_EQ(w.add_to_devices(QStringLiteral("found/lab")), 1);
  const devices::Device* added = profiles_->book().find_device("agent-b");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->address, "198.18.1.20");
  EXPECT_EQ(added->version, "v3");
  EXPECT_EQ(added->credentials, "lab-v3");
  EXPECT_EQ(added->group, "found/lab");
  // Again: the name is taken, so the address names the second one.
  EXPECT_EQ(w.add_to_devices(QStringLiteral("found/lab")), 1);
  EXPECT_NE(profiles_->book().find_device("198.18.1.20"), nullptr);

  // Stop: what was found stays.
  w.filter()->clear();
  // A low rate keeps the scan going long enough for stop() to come before its end.
  w.rate()->setValue(20);
  ASSERT_TRUE(w.start());
  // Waits for a first row, so that there is something for the stop to keep.
  ASSERT_TRUE(wait_for([&] { return w.table()->model()->rowCount() > 0; }));
  w.stop();
  // stop() may return before the scan has ended, so the status and the rows are read only once
  // running() is false.
  ASSERT_TRUE(wait_for([&] { return !w.running(); }));
  EXPECT_TRUE(w.status()->text().contains(QStringLiteral(", stopped"))) << w.status()->text().toStdString();
  EXPECT_GE(w.table()->model()->rowCount(), 1);
  // Fewer rows than the full scan's 53 show that it was really cut short. The filter was cleared
  // before, so it hides none of them.
  EXPECT_LT(w.table()->model()->rowCount(), 53);
}

TEST_F(DiscoverWindowTest, AsksFiftySavedDevices) {
  // Both ends count: 101 to 150 makes 50 devices, and the last one, dev-150, is the silent one.
  for (int i = 101; i <= 150; ++i) {
    devices::Device d;
    d.name = "dev-" + std::to_string(i);
    d.address = "198.18.1." + std::to_string(i);
    d.credentials = "lab-public";
    d.group = "lab";
    ASSERT_TRUE(profiles_->save_device(d, {}).ok);
  }
  app::AskWindow w(nullptr, *profiles_);
  w.show();
  w.show_group(QStringLiteral("lab"));
  ASSERT_EQ(w.members()->count(), 50);
  w.oids()->setText(QStringLiteral("sysName.0 sysUpTime.0"));
  ASSERT_TRUE(w.start()) << w.status()->text().toStdString();
  ASSERT_TRUE(wait_for([&] { return !w.running(); })) << w.status()->text().toStdString();
  QTableWidget* t = w.table();
  ASSERT_EQ(t->rowCount(), 50);
  // The device, one column for each of the two OIDs, and the status: 1 + 2 + 1 = 4.
  ASSERT_EQ(t->columnCount(), 4);
  int answered = 0;
  for (int r = 0; r < 50; ++r) {
    const QString device = t->item(r, 0)->text();
    const QString status = t->item(r, 3)->text();
    if (device == QStringLiteral("dev-150")) {
      EXPECT_TRUE(status.contains(QStringLiteral("timed out"))) << status.toStdString();
      // A device that did not answer has no item in its value cells. The loop moves on before the
      // checks below would use a null pointer.
      EXPECT_EQ(t->item(r, 1), nullptr);
      continue;
    }
    EXPECT_EQ(t->item(r, 1)->text(), QStringLiteral("agent-d")) << device.toStdString();
    EXPECT_FALSE(t->item(r, 2)->text().isEmpty());
    // Adds 1 only when the status is exactly this word, which gives 50 less dev-150.
    answered += status == QStringLiteral("answered");
  }
  EXPECT_EQ(answered, 49);
  EXPECT_EQ(w.status()->text(), QStringLiteral("50 devices asked: 49 answered, 1 did not."));

  // A Walk: a tab per device, with its lines.
  for (int i = 2; i < 50; ++i) w.members()->item(i)->setCheckState(Qt::Unchecked);
  // Index 2 of the request list is the Walk.
  w.request()->setCurrentIndex(2);
  w.oids()->setText(QStringLiteral("system"));
  ASSERT_TRUE(w.start());
  ASSERT_TRUE(wait_for([&] { return !w.running(); }));
  // Only the first two members are still ticked, so there are two tabs and not one for each of the
  // 50 devices.
  ASSERT_EQ(w.tabs()->count(), 2);
  for (int i = 0; i < 2; ++i) {
    // The cast relies on each tab holding a plain text edit as its page widget.
    const auto* text = static_cast<QPlainTextEdit*>(w.tabs()->widget(i));
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Value = agent-d"))) << text->toPlainText().toStdString();
  }
}

}  // namespace
