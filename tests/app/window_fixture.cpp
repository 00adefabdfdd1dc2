#include "window_fixture.h"
#include "panes/output_panes.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "form/template_placer.h"
#include "ops/outcome.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "run/testing.h"
#include "settings.h"

namespace apptest {

void RecordingDialogs::warn(QWidget* owner, const QString& text) {
  owners.push_back(owner);
  warnings.push_back(text);
}

bool RecordingDialogs::confirm_overwrite(QWidget* owner) {
  owners.push_back(owner);
  ++overwrite_questions;
  return overwrite_answer;
}

std::optional<QString> RecordingDialogs::save_file_name(QWidget* owner) {
  owners.push_back(owner);
  return file_name;
}

std::optional<QString> RecordingDialogs::mib_file_name(QWidget* owner) {
  owners.push_back(owner);
  return mib_file;
}

std::optional<QString> RecordingDialogs::mib_folder_name(QWidget* owner) {
  owners.push_back(owner);
  return mib_folder;
}

const QString& test_home() {
  static QTemporaryDir dir;  // removed at exit
  static const QString path = dir.path();
  return path;
}

void ensure_application() {
  if (QApplication::instance()) return;
  // Nothing of the user's: the settings and the MIB cache go to a folder of
  // the test's own, and the MIB search path is one empty folder, so a window
  // loads the built-in modules and what a test names, no more.
  const QString home = test_home();
  QDir(home).mkpath(QStringLiteral("settings"));
  QDir(home).mkpath(QStringLiteral("mibs"));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + QStringLiteral("/settings"));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home + QStringLiteral("/settings"));
  app::Settings::set_folder(home + QStringLiteral("/settings"));
  qputenv("MIBDIRS", (home + QStringLiteral("/mibs")).toLocal8Bit());
  qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toLocal8Bit());
  // The saved devices too, unless the test has a HOME of its own (a keyring session's).
  if (qEnvironmentVariableIsEmpty("KEYRING_TEST_PASSWORD")) {
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit());
  }
  qputenv("SNMP_BROWSER_MIB_READER", BROWSER_BINARY_DIR "/mib/snmp-browser-mib-reader");
  // Three screens of the test's own (tests/app/screens): a 1920 x 1080 one
  // first, then the room a 1366 x 768 laptop at 125 % and a 1920 x 1080
  // screen at 200 % give a window.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" BROWSER_SOURCE_DIR "/tests/app/screens/three-screens.json");
  static int argc = 1;
  static char name[] = "app_window_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives for the process
  QCoreApplication::setOrganizationName(QStringLiteral("snmp-browser-tests"));
  QCoreApplication::setApplicationName(QStringLiteral("app_window_test"));
}

void forget_mib_sources() { app::MibSources{}.remember(); }

void WindowTest::SetUp() {
  ensure_application();
  // Each window starts as on a first start: nothing remembered of an earlier test's.
  QSettings().clear();
  dialogs_ = std::make_shared<RecordingDialogs>();
  window_ = std::make_unique<app::MainWindow>(dialogs_);
  window_->show();
  window_->activateWindow();
  // A fatal failure here skips the test body, but TearDown still runs.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  ASSERT_TRUE(wait_for([this] { return !window_->mib_loading(); }));
}

void WindowTest::TearDown() {
  // A run must not outlive its window into the next test.
  if (window_ && window_->isVisible()) {
    EXPECT_TRUE(wait_for([this] { return !window_->run_control().run_active(); }, 60000));
  }
  if (window_) window_->run_control().reset_worker_table_for_testing();
  if (window_) {
    EXPECT_TRUE(wait_for([this] { return !window_->mib_loading(); }));
  }
  window_.reset();
  // No loading thread outlives its test (nor runs into the process's end).
  EXPECT_TRUE(wait_for([] { return app::MibLoader::threads_running() == 0; }));
  forget_mib_sources();
}

QWidget* WindowTest::control(int number) const {
  return by_name("clientArea")->findChild<QWidget*>(app::control_name(number));
}
QLineEdit* WindowTest::edit(int number) const { return qobject_cast<QLineEdit*>(control(number)); }
QComboBox* WindowTest::list(int number) const { return qobject_cast<QComboBox*>(control(number)); }
QPushButton* WindowTest::button(int number) const { return qobject_cast<QPushButton*>(control(number)); }

bool WindowTest::wait_for(const std::function<bool()>& condition, int timeout_ms) {
  return QTest::qWaitFor(condition, timeout_ms);
}

namespace {

// The worker is a plain function and cannot capture the block, so it is handed over here, set
// before Start is clicked.
std::u16string g_fake_block;

void fake_worker(std::string, std::string, std::string, std::string, std::string, ops::AppendOutput append_output,
                 ops::FinishRun finish_run, std::u16string) {
  append_output(g_fake_block);
  finish_run(u"answered");  // as a device that answered (run/testing.h)
}

}  // namespace

void WindowTest::run_fake_worker(const std::u16string& block, QWidget* enter_in) {
  g_fake_block = block;
  run::WorkerTable table = run::default_worker_table();
  table.get = table.get_next = table.get_bulk = table.walk = fake_worker;
  window_->run_control().set_worker_table_for_testing(table);
  edit(run::kAddress)->setText(QStringLiteral("127.0.0.1"));
  edit(run::kCommunity)->setText(QStringLiteral("public"));
  if (enter_in != nullptr)
    QTest::keyClick(enter_in, Qt::Key_Return);
  else
    QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return idle(); }));
  if (window_) window_->run_control().reset_worker_table_for_testing();
}

void WindowTest::fill_panes(const std::vector<std::u16string>& lines) {
  for (const auto& line : lines) {
    window_->panes().add_line(run::kSelectablePane, line);
    window_->panes().add_line(run::kRunningPane, line);
  }
  auto* pane = qobject_cast<app::ResultPane*>(control(run::kSelectablePane));
  ASSERT_TRUE(wait_for([&] { return pane->count() == window_->panes().count(run::kSelectablePane); }));
}

bool WindowTest::idle() const {
  return !window_->run_control().run_active() && control(run::kStart)->isVisible() && control(run::kStart)->isEnabled() &&
         !control(run::kStop)->isVisible() && control(run::kSelectablePane)->isVisible();
}

}  // namespace apptest
