// Saved devices in the window (offscreen), with a real Secret Service:
// GNOME Keyring in a D-Bus session of each test's own
// (tests/support/keyring_session.sh), and snmpd on 127.0.0.1.
#include <sys/prctl.h>

#include <cstdlib>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "agents.h"
#include "cli_process.h"
#include "devices/credential_sets_dialog.h"
#include "devices/device_dialog.h"
#include "devices/devices_dialogs.h"
#include "devices/devices_menu.h"
#include "devices/devices_window.h"
#include "devices/secret_field.h"
#include "devices/secrets_prompt.h"
#include "menus.h"
#include "panes/result_pane.h"
#include "recent/recent_devices.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "secret_search.h"
#include "temp_dir.h"
#include "texts.h"
#include "window_fixture.h"

namespace {

// The tests fill the window's fields, save them as a device with a credential set, and then open,
// edit, export or delete what was saved. Secrets come back from the keyring, or from a prompt
// where there is none. The fixture holds the agent that answers and an Answers object that replies
// to the menu's dialogs and records what they said. Whenever the window is replaced, attach() has
// to run again before menu_ or answers_ is used. The user and the community here go into the
// agent's configuration and into the fields, and are searched for in files afterwards.
const testsupport::V3User kKeeper{"winkeeper", "SHA", "window-auth-1", "AES", "window-priv-1"};
const std::string kCommunity = "window-community-1";

// Replies at once instead of showing a dialog, so no test waits for a user. A test sets yes and
// file before the action that asks, and reads warnings and questions after it.
class Answers final : public app::DevicesDialogs {
 public:
  void warn(QWidget*, const QString& text) override { warnings << text; }
  bool confirm(QWidget*, const QString&, const QString& question) override {
    questions << question;
    return yes;
  }
  std::optional<QString> export_file_name(QWidget*) override { return file; }
  std::optional<QString> import_file_name(QWidget*) override { return file; }

  QStringList warnings;
  QStringList questions;
  bool yes = true;
  // Export and import get the same name, so an import reads what the export wrote. Without a
  // value, no file name is given.
  std::optional<QString> file;
};

class DevicesWindowTest : public apptest::WindowTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so neither the agent nor the window is made and the test body
    // does not run.
    if (!testsupport::in_keyring_session()) GTEST_SKIP() << "runs inside tests/support/keyring_session.sh";
    testsupport::SnmpdOptions options;
    // The v3 user is let in only with encryption (priv), and the community only from 127.0.0.1. A
    // walk that brings values back has therefore used the right pass phrases.
    options.extra_config = {
        "createUser " + kKeeper.name + " SHA " + kKeeper.auth_pass + " AES " + kKeeper.priv_pass,
        "rouser " + kKeeper.name + " priv",
        "rocommunity " + kCommunity + " 127.0.0.1",
    };
    agent_ = std::make_unique<testsupport::SnmpdAgent>(options);
    apptest::WindowTest::SetUp();
    // Comes last, as it searches the window that the base class's SetUp has just made.
    attach();
  }

  // The window's devices menu, answered by the test.
  void attach() {
    // A plain pointer to a child of the current window: it is valid only as long as that window
    // lives.
    menu_ = window_->findChild<app::DevicesMenu*>();
    ASSERT_NE(menu_, nullptr);
    // A new object for each window, so the counts of warnings and questions start from zero after
    // a restart, and yes is true again.
    answers_ = std::make_shared<Answers>();
    menu_->set_dialogs(answers_);
  }

  // A new window in place of the old one: what a start of the program has.
  void restart() {
    // The old window goes first, so that two never work on the same saved devices. From here until
    // attach(), menu_ points to a destroyed menu.
    window_.reset();
    window_ = std::make_unique<app::MainWindow>(dialogs_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    ASSERT_TRUE(wait_for([this] { return !window_->mib_loading(); }));
    attach();
  }

  void fill_v3_fields() {
    edit(run::kAddress)->setText(QStringLiteral("127.0.0.1"));
    edit(run::kPort)->setText(QString::number(agent_->port()));
    list(run::kVersion)->setCurrentText(QStringLiteral("v3"));
    edit(run::kAuthUser)->setText(QString::fromStdString(kKeeper.name));
    // The window's SHA1 and AES128 are what the agent's createUser line calls SHA and AES.
    list(run::kAuthProtocol)->setCurrentText(QStringLiteral("SHA1"));
    edit(run::kAuthPassword)->setText(QString::fromStdString(kKeeper.auth_pass));
    list(run::kPrivProtocol)->setCurrentText(QStringLiteral("AES128"));
    edit(run::kPrivPassword)->setText(QString::fromStdString(kKeeper.priv_pass));
    edit(run::kTimeout)->setText(QStringLiteral("2"));
  }

  // Save as Device... with this name, group and new set's name.
  void save_as(const QString& name, const QString& group, const QString& set) {
    menu_->save_as_device();
    app::DeviceDialog* dialog = menu_->device_dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->name_field()->setText(name);
    dialog->group_field()->setCurrentText(group);
    // The helper relies on the dialog proposing a new set; the name typed next is for that set.
    ASSERT_TRUE(dialog->new_set_chosen());
    dialog->new_set_field()->setText(set);
    dialog->buttons()->button(QDialogButtonBox::Ok)->click();
    // The save may finish after the click, so this waits until the menu has let go of its dialog.
    // On a timeout the collected warnings are printed, as they are likely to hold the reason.
    ASSERT_TRUE(wait_for([this] { return menu_->device_dialog() == nullptr; }, 5000)) << answers_->warnings.join("\n").toStdString();
  }

  QStringList lines() const {
    QStringList all;
    for (const std::u16string& line : window_->run_control().all_lines()) all << QString::fromStdU16String(line);
    return all;
  }

  // The values that must not turn up in files, arguments or the environment. The user name is not
  // among them, as it is no secret.
  std::vector<std::string> secrets() const { return {kKeeper.auth_pass, kKeeper.priv_pass, kCommunity}; }

  std::unique_ptr<testsupport::SnmpdAgent> agent_;
  app::DevicesMenu* menu_ = nullptr;
  std::shared_ptr<Answers> answers_;
};

TEST_F(DevicesWindowTest, ASavedDeviceWalksAfterARestartAndItsSetTakesItsSecretsAlong) {
  // Saved from the fields: a v3 device with a new set, its pass phrases in the keyring.
  fill_v3_fields();
  save_as(QStringLiteral("core-1"), QStringLiteral("core/site-a"), QStringLiteral("keeper"));
  EXPECT_TRUE(answers_->warnings.isEmpty()) << answers_->warnings.join("\n").toStdString();
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("core-1 - ") + app::kProductTitle);
  // Two items for one set: the authentication and the privacy pass phrase.
  EXPECT_EQ(testsupport::keyring_items({"application", "snmp-browser", "credential-set", "keeper"}).size(), 2u);
  // And a v2c one with its community.
  list(run::kVersion)->setCurrentText(QStringLiteral("v2c"));
  EXPECT_EQ(window_->windowTitle(), app::kProductTitle);  // the fields stand for no saved device now
  edit(run::kCommunity)->setText(QString::fromStdString(kCommunity));
  save_as(QStringLiteral("lab switch"), QString(), QStringLiteral("lab"));
  // The two of keeper and the one community of lab.
  EXPECT_EQ(testsupport::keyring_items({"application", "snmp-browser"}).size(), 3u);

  restart();
  // Empty after the restart, so the pass phrases seen further down were fetched and are not left
  // over from typing.
  EXPECT_TRUE(edit(run::kAuthPassword)->text().isEmpty());
  menu_->show_devices();
  app::DevicesWindow* devices = menu_->devices_window();
  ASSERT_NE(devices, nullptr);
  QTreeWidget* tree = devices->tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);  // the group "core", and "lab switch" at the top
  QTest::keyClicks(devices->filter(), QStringLiteral("site-a"));
  // Typing part of the group's name is enough to select the device, and Return then opens it and
  // hides the list.
  ASSERT_EQ(devices->selected_device(), QStringLiteral("core-1"));
  QTest::keyClick(devices->filter(), Qt::Key_Return);
  EXPECT_FALSE(devices->isVisible());
  EXPECT_EQ(edit(run::kAuthPassword)->text(), QString::fromStdString(kKeeper.auth_pass));
  EXPECT_EQ(edit(run::kPrivPassword)->text(), QString::fromStdString(kKeeper.priv_pass));
  EXPECT_EQ(edit(run::kAuthUser)->text(), QString::fromStdString(kKeeper.name));
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("core-1 - ") + app::kProductTitle);
  // Holding the keyring's secrets, the process writes no core file.
  EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 0);

  list(run::kRequestType)->setCurrentText(QStringLiteral("Walk"));
  edit(run::kOid)->setText(QStringLiteral("1.3.6.1.2.1.1"));
  static_cast<QAbstractButton*>(control(run::kSubtreeOnly))->setChecked(true);
  button(run::kStart)->click();
  ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));
  const QStringList shown = lines();
  // An ASSERT, because the next lines index into the list.
  ASSERT_GE(shown.size(), 3) << shown.join("\n").toStdString();
  EXPECT_EQ(shown[0], QStringLiteral("Device core-1 (core/site-a)"));
  // The 2 typed as the timeout is in seconds and is shown in milliseconds. Retries=1 is what the
  // device has when nobody sets the retries.
  EXPECT_EQ(shown[1], QStringLiteral("SNMP++ snmpWalk to 127.0.0.1 SNMPV3 Retries=1 Timeout=2000ms"));
  EXPECT_TRUE(shown.join("\n").contains(QStringLiteral("Value = ") + testsupport::SnmpdAgent::kSysName))
      << shown.join("\n").toStdString();
  // In Recent devices, it says it is saved.
  app::RecentMenu* recent = window_->menus().recent;
  // The menu is never opened here, so the signal that opening it would send is sent by hand before
  // its entries are read.
  emit recent->aboutToShow();
  ASSERT_FALSE(recent->actions().isEmpty());
  EXPECT_TRUE(recent->actions().front()->text().endsWith(QStringLiteral("(saved as core-1)")))
      << recent->actions().front()->text().toStdString();

  // The command line walks the window's device with the keyring's pass phrases.
  std::vector<std::string> env;
  // Passes on the variables that lead to this session's keyring and to the saved devices' folder.
  // A name that is not set is left out, not passed as an empty value.
  for (const char* name : {"HOME", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  const clitest::CliResult cli = clitest::run_cli({"--device", "core-1", "--subtree", "system"}, env);
  EXPECT_EQ(cli.status, 0) << cli.err;
  EXPECT_NE(cli.out.find(testsupport::SnmpdAgent::kSysName), std::string::npos) << cli.out;

  // The Credential Sets dialog shows the pass phrase as dots, and while the eye is held.
  menu_->show_credential_sets();
  app::CredentialSetsDialog* sets = menu_->sets_dialog();
  ASSERT_NE(sets, nullptr);
  const QList<QListWidgetItem*> keeper = sets->list()->findItems(QStringLiteral("keeper"), Qt::MatchExactly);
  ASSERT_EQ(keeper.size(), 1);
  sets->list()->setCurrentItem(keeper.front());
  app::SecretField* auth = sets->auth_password_field();
  // text() gives the real pass phrase even while dots are shown. The eye changes only the echo
  // mode, so that is what the press and the release are checked by.
  EXPECT_EQ(auth->text(), QString::fromStdString(kKeeper.auth_pass));
  EXPECT_EQ(auth->echoMode(), QLineEdit::Password);
  QTest::mousePress(auth->eye(), Qt::LeftButton);
  EXPECT_EQ(auth->echoMode(), QLineEdit::Normal);
  QTest::mouseRelease(auth->eye(), Qt::LeftButton);
  EXPECT_EQ(auth->echoMode(), QLineEdit::Password);
  // In use, the set stays; once its device is gone, it goes with its secrets.
  sets->delete_set();
  // The refusal is the first warning of this window. It has to name the device, which is how a
  // user learns what holds the set.
  ASSERT_EQ(answers_->warnings.size(), 1);
  EXPECT_EQ(answers_->warnings.back(), QStringLiteral("Credential set keeper is used by device core-1: change or remove it first."));
  menu_->delete_device(QStringLiteral("core-1"));
  // Looked up afresh instead of reusing keeper.front(), so nothing depends on a list item having
  // survived the calls in between.
  sets->list()->setCurrentItem(sets->list()->findItems(QStringLiteral("keeper"), Qt::MatchExactly).front());
  sets->delete_set();
  // Still the one warning from before: the second attempt was not refused.
  EXPECT_EQ(answers_->warnings.size(), 1) << answers_->warnings.join("\n").toStdString();
  EXPECT_TRUE(testsupport::keyring_items({"application", "snmp-browser", "credential-set", "keeper"}).empty());
  EXPECT_EQ(testsupport::keyring_items({"application", "snmp-browser"}).size(), 1u);  // lab's community
  sets->close();

  // After all of it: no secret in a file under HOME or the tests' own folder,
  // in this process's arguments or its environment.
  window_.reset();
  // Searched after the window is gone, so that anything written while closing is covered too.
  // Comparing with an empty list makes a failure print the places found.
  EXPECT_EQ(testsupport::files_holding(std::getenv("HOME"), secrets()), std::vector<std::string>{});
  EXPECT_EQ(testsupport::files_holding(apptest::test_home().toStdString(), secrets()), std::vector<std::string>{});
  EXPECT_EQ(testsupport::process_holding(::getpid(), secrets()), std::vector<std::string>{});
}

TEST_F(DevicesWindowTest, WithoutASecretServiceSavingSaysSoAndOpeningAsksForTheSecrets) {
  // A server without a desktop session: no D-Bus to reach.
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("XDG_RUNTIME_DIR");
  // The window from SetUp was made with the old environment; this one starts without a D-Bus
  // address.
  restart();
  fill_v3_fields();
  save_as(QStringLiteral("core-1"), QString(), QStringLiteral("keeper"));
  // save_as has already seen the dialog close, so the device is saved despite the missing keyring,
  // and the one warning tells about the secrets.
  ASSERT_EQ(answers_->warnings.size(), 1);
  EXPECT_EQ(answers_->warnings.front(), QString::fromStdString(devices::no_keyring_sentence("no D-Bus session")));

  // The second restart drops the secrets kept in memory, so opening the device has to ask for
  // them.
  restart();
  // True is returned while the prompt is still waiting. The pass phrases reach the fields once the
  // prompt is accepted.
  ASSERT_TRUE(menu_->open_device(QStringLiteral("core-1")));
  app::SecretsPrompt* prompt = menu_->secrets_prompt();
  ASSERT_NE(prompt, nullptr);
  prompt->field(devices::SecretKind::auth_password)->setText(QString::fromStdString(kKeeper.auth_pass));
  prompt->field(devices::SecretKind::priv_password)->setText(QString::fromStdString(kKeeper.priv_pass));
  prompt->accept();
  EXPECT_EQ(edit(run::kPrivPassword)->text(), QString::fromStdString(kKeeper.priv_pass));
  list(run::kRequestType)->setCurrentText(QStringLiteral("Get"));
  edit(run::kOid)->setText(QStringLiteral("1.3.6.1.2.1.1.5.0"));
  button(run::kStart)->click();
  ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));
  EXPECT_TRUE(lines().join("\n").contains(QStringLiteral("Value = ") + testsupport::SnmpdAgent::kSysName))
      << lines().join("\n").toStdString();
  // Opened again in the same run of the program: kept in memory, not asked again.
  edit(run::kAuthPassword)->clear();
  ASSERT_TRUE(menu_->open_device(QStringLiteral("core-1")));
  // The field was cleared just before, so this text can only have been filled in by opening the
  // device.
  EXPECT_EQ(edit(run::kAuthPassword)->text(), QString::fromStdString(kKeeper.auth_pass));
  // Without a keyring, the pass phrases must not be written to a file in its place.
  EXPECT_EQ(testsupport::files_holding(std::getenv("HOME"), secrets()), std::vector<std::string>{});
}

TEST_F(DevicesWindowTest, AnEditRenamesTheDeviceTheFieldsStandForAndAnImportAsksBeforeReplacing) {
  fill_v3_fields();
  save_as(QStringLiteral("core-1"), QStringLiteral("core"), QStringLiteral("keeper"));
  menu_->edit_device(QStringLiteral("core-1"));
  app::DeviceDialog* dialog = menu_->device_dialog();
  ASSERT_NE(dialog, nullptr);
  // An edit starts from the set the device already uses; with a new set chosen, the device would
  // lose its link to keeper.
  EXPECT_FALSE(dialog->new_set_chosen());
  EXPECT_EQ(dialog->credentials_field()->currentData().toString(), QStringLiteral("keeper"));
  dialog->name_field()->setText(QStringLiteral("core-01"));
  dialog->retries_field()->setValue(3);
  dialog->buttons()->button(QDialogButtonBox::Ok)->click();
  ASSERT_TRUE(wait_for([this] { return menu_->device_dialog() == nullptr; }, 5000));
  // The fields still stand for the device after its rename, so the title follows without opening
  // it again.
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("core-01 - ") + app::kProductTitle);
  ASSERT_NE(menu_->profiles().book().find_device("core-01"), nullptr);
  EXPECT_EQ(menu_->profiles().book().find_device("core-01")->retries, 3);

  // Exported, then imported again over itself: asked first, and replaced only on Yes.
  testsupport::TempDir dir;
  answers_->file = QString::fromStdString(dir / "devices.json");
  menu_->export_devices();
  EXPECT_TRUE(answers_->warnings.isEmpty()) << answers_->warnings.join("\n").toStdString();
  // The exported file names the credential set but must carry none of its pass phrases.
  EXPECT_EQ(testsupport::files_holding(dir.path(), secrets()), std::vector<std::string>{});
  answers_->yes = false;
  menu_->import_devices();
  ASSERT_EQ(answers_->questions.size(), 1);
  EXPECT_EQ(answers_->questions.front(), QStringLiteral("These are saved already and would be replaced:\ncredential set "
                                                        "keeper\ndevice core-01\n\nReplace them?"));
  answers_->yes = true;
  menu_->import_devices();
  // The report of a successful import comes through warn() as well. A count of one shows that the
  // refused import before it reported nothing.
  ASSERT_EQ(answers_->warnings.size(), 1);
  EXPECT_EQ(answers_->warnings.front(), QStringLiteral("Replaced: credential set keeper, device core-01."));
  // The secrets stay where they were.
  EXPECT_EQ(testsupport::keyring_items({"application", "snmp-browser", "credential-set", "keeper"}).size(), 2u);
}

}  // namespace
