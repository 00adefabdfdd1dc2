// The SNMPv3 windows of the Tools menu against snmpd: Check SNMPv3 lists each
// step with its mark and copies them, Stop ends it at once, another version is
// refused; SNMPv3 Users clones a user with pass phrases of its own (after its
// confirmation), changes them and deletes the user.
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include "agents.h"
#include "ops/set.h"
#include "run/controls.h"
#include "v3/check_dialog.h"
#include "v3/users_dialog.h"
#include "window_fixture.h"

namespace apptest {
namespace {

// Works the two SNMPv3 dialogs through their menu actions, named fields and buttons, against a
// real agent or a silent peer. The device and user come from the main window's fields, so each
// step fills those before it presses a dialog button. Work goes on after the click, and the tests
// wait until the dialog is no longer running before they read its log, steps or summary. Whether a
// user really exists with given pass phrases is asked of the agent directly, apart from the
// dialogs.
constexpr const char* kAdmin = "guiadmin";
constexpr const char* kAdminAuth = "guiadmin-auth";
constexpr const char* kAdminPriv = "guiadmin-priv";

class V3DialogsTest : public WindowTest {
 protected:
  // The agent starts with the admin as a user able to write with privacy. The last line grants the
  // same access to guiclone but does not create it, so that the clone has rights as soon as the
  // test has made it.
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.extra_config = {std::string("createUser ") + kAdmin + " SHA " + kAdminAuth + " AES " + kAdminPriv,
                            std::string("rwuser ") + kAdmin + " priv", "rwuser guiclone priv"};
    agent_ = new testsupport::SnmpdAgent(options);
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }

  // Fills the main window and sends nothing. The timeout of 1 keeps requests that get no answer
  // short; a test that needs a longer one sets it afterwards.
  void fields(int port, const std::string& user, const char* auth, const std::string& auth_pass, const char* priv,
              const std::string& priv_pass) {
    edit(run::kAddress)->setText("127.0.0.1");
    edit(run::kPort)->setText(QString::number(port));
    list(run::kVersion)->setCurrentText(QStringLiteral("v3"));
    list(run::kAuthProtocol)->setCurrentText(QString::fromLatin1(auth));
    edit(run::kAuthUser)->setText(QString::fromStdString(user));
    edit(run::kAuthPassword)->setText(QString::fromStdString(auth_pass));
    list(run::kPrivProtocol)->setCurrentText(QString::fromLatin1(priv));
    edit(run::kPrivPassword)->setText(QString::fromStdString(priv_pass));
    edit(run::kTimeout)->setText("1");
  }
  // The dialog is looked up as soon as the action returns, so the action must not block until the
  // dialog is closed.
  app::CheckDialog* open_check() {
    window_->findChild<QAction*>("checkV3Action")->trigger();
    return window_->findChild<app::CheckDialog*>("checkDialog");
  }
  app::UsersDialog* open_users() {
    window_->findChild<QAction*>("usersV3Action")->trigger();
    return window_->findChild<app::UsersDialog*>("usersDialog");
  }
  // A click on a disabled button does nothing, so that is checked here and not left to show up as
  // a puzzling failure later. An ASSERT leaves only this helper, and the calling test goes on.
  static void click(QWidget* in, const char* name) {
    auto* b = in->findChild<QPushButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isEnabled()) << name;
    b->click();
  }
  static void type(QWidget* in, const char* name, const QString& text) {
    auto* f = in->findChild<QLineEdit*>(name);
    ASSERT_NE(f, nullptr) << name;
    f->setText(text);
  }
  // Builds its own device and reads sysUpTime.0, so the result does not rest on what a dialog
  // claims. With a timeout of 1 and no retries, a refused user costs little time.
  static bool answered(const std::string& user, const std::string& auth, const std::string& priv) {
    ops::Device d;
    d.version = snmp::version3;
    d.address = "127.0.0.1";
    d.port = std::to_string(agent_->port());
    d.timeout = "1";
    d.retries = 0;
    d.user_name = user;
    d.auth_protocol = "SHA1";
    d.auth_password = auth;
    d.priv_protocol = "AES128";
    d.priv_password = priv;
    return ops::read_values(d, {snmp::Oid("1.3.6.1.2.1.1.3.0")}).answered;
  }

  static testsupport::SnmpdAgent* agent_;
};
testsupport::SnmpdAgent* V3DialogsTest::agent_ = nullptr;

TEST_F(V3DialogsTest, CheckListsEachStepWithItsMarkAndCopiesThem) {
  const testsupport::V3User& u = testsupport::snmpd_user("md5_aes192");
  fields(agent_->port(), u.name, "MD5", u.auth_pass, "AES192", u.priv_pass);
  app::CheckDialog* dialog = open_check();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  dialog->findChild<QCheckBox*>("tryProtocolsBox")->setChecked(true);
  click(dialog, "checkButton");
  ASSERT_TRUE(wait_for([&] { return !dialog->running(); }));
  auto* steps = dialog->findChild<QListWidget*>("checkSteps");
  // The check goes on after the failed privacy step at index 4 and still lists nine steps.
  ASSERT_EQ(steps->count(), 9);
  EXPECT_TRUE(steps->item(0)->text().startsWith("Reachability: 127.0.0.1 port "));
  EXPECT_EQ(steps->item(0)->toolTip(), "passed");
  EXPECT_TRUE(steps->item(4)->text().startsWith("Privacy: No answer to an authPriv request")) << steps->item(4)->text().toStdString();
  EXPECT_EQ(steps->item(4)->toolTip(), "failed");
  EXPECT_FALSE(steps->item(4)->icon().isNull());
  const QString summary = dialog->findChild<QLabel*>("checkSummary")->text();
  // The field says AES192 with the right pass phrases, yet the agent does not answer this user
  // that way; the summary must name the variant that fits.
  EXPECT_TRUE(summary.contains("Change: Set the privacy protocol to AES192B.")) << summary.toStdString();

  click(dialog, "copyButton");
  const QString copied = QApplication::clipboard()->text();
  // The clipboard must hold the dialog's own text, in which the marks are written as [ok] and
  // [FAIL] because icons and tooltips cannot be copied. The summary is its last part.
  EXPECT_EQ(copied, dialog->text());
  EXPECT_TRUE(copied.startsWith("[ok]   Reachability: ")) << copied.toStdString();
  EXPECT_TRUE(copied.contains("\n[FAIL] Privacy: "));
  EXPECT_TRUE(copied.endsWith(summary + "\n"));
  // Opened again, the same window comes back.
  EXPECT_EQ(open_check(), dialog);
}

TEST_F(V3DialogsTest, StopEndsTheCheckAtOnceAndAnotherVersionIsRefused) {
  testsupport::SilentPeer peer;
  fields(peer.port(), "md5", "MD5", "auth-pass-md5", "None", "");
  // Replaces the 1 set by the helper. With a timeout this long, a check that ends within the 10
  // seconds allowed below was ended by Stop and not by the timeout.
  edit(run::kTimeout)->setText("60");
  app::CheckDialog* dialog = open_check();
  click(dialog, "checkButton");
  // Once a datagram has reached the silent peer, a request is really under way when Stop is
  // pressed.
  ASSERT_TRUE(peer.wait_datagrams(1, std::chrono::seconds(10)));
  EXPECT_TRUE(dialog->running());
  click(dialog, "stopButton");
  ASSERT_TRUE(wait_for([&] { return !dialog->running(); }, 10000));
  EXPECT_TRUE(dialog->result()->stopped);
  EXPECT_TRUE(dialog->findChild<QLabel*>("checkSummary")->text().startsWith("Summary: stopped"));

  list(run::kVersion)->setCurrentText(QStringLiteral("v2c"));
  edit(run::kCommunity)->setText("public");
  // The same dialog is started again after the version was changed, so the version must be read at
  // the start and not when the dialog was opened.
  EXPECT_FALSE(dialog->start());
  ASSERT_FALSE(dialogs_->warnings.empty());
  EXPECT_EQ(dialogs_->warnings.back(), "This is for SNMPv3: choose version v3 and the user in the main window.");
}

// One user's life in three stages that build on each other: created by the admin, changed by
// itself, deleted by the admin. The main window's fields are switched between stages while the
// dialog stays open, and after each stage the agent is asked which pass phrases it accepts.
TEST_F(V3DialogsTest, UsersWindowClonesChangesAndDeletesAUser) {
  fields(agent_->port(), kAdmin, "SHA1", kAdminAuth, "AES128", kAdminPriv);
  app::UsersDialog* dialog = open_users();
  ASSERT_NE(dialog, nullptr);
  // Centred over the main window at the size it is shown at (its layout's).
  const QPoint off = dialog->geometry().center() - window_->geometry().center();
  // Allows 40 pixels in all, across and down together.
  EXPECT_LE(std::abs(off.x()) + std::abs(off.y()), 40) << off.x() << "," << off.y();
  auto* tabs = dialog->findChild<QTabWidget*>("usersTabs");
  auto* pages = dialog->findChild<QStackedWidget*>("usersPages");
  ASSERT_NE(pages, nullptr);

  // A clone with pass phrases of its own, after its confirmation.
  tabs->setCurrentIndex(1);
  type(dialog, "cloneNameField", "guiclone");
  dialog->findChild<QCheckBox*>("cloneKeysBox")->setChecked(true);
  type(dialog, "cloneAuthField", "guiclone-auth");
  type(dialog, "cloneAuthAgainField", "guiclone-auth");
  type(dialog, "clonePrivField", "guiclone-priv");
  type(dialog, "clonePrivAgainField", "guiclone-pri");  // a typing mistake
  click(dialog, "cloneButton");
  // The mistake has to be caught before the confirmation page, so the page index stays 0.
  EXPECT_EQ(dialogs_->warnings.back(), "The two new privacy pass phrases differ.");
  EXPECT_EQ(pages->currentIndex(), 0);
  type(dialog, "clonePrivAgainField", "guiclone-priv");
  click(dialog, "cloneButton");
  ASSERT_EQ(pages->currentIndex(), 1);  // nothing sent before the confirmation
  // Asked with the admin's pass phrases, because a cloned SNMPv3 user starts with the keys of the
  // user it was cloned from; a clone made too early would answer to them.
  EXPECT_FALSE(answered("guiclone", kAdminAuth, kAdminPriv));
  EXPECT_TRUE(dialog->findChild<QLabel*>("confirmText")->text().startsWith(
      "Create the SNMPv3 user \"guiclone\" on 127.0.0.1 port "));
  click(dialog, "confirmButton");
  ASSERT_TRUE(wait_for([&] { return !dialog->running(); }));
  EXPECT_TRUE(dialog->log().contains("Checked: a Get as \"guiclone\" is answered.")) << dialog->log().toStdString();
  EXPECT_TRUE(answered("guiclone", "guiclone-auth", "guiclone-priv"));
  // Its secrets do not stay in the fields.
  EXPECT_EQ(dialog->findChild<QLineEdit*>("cloneAuthField")->text(), "");

  // The clone changes its own pass phrases.
  fields(agent_->port(), "guiclone", "SHA1", "guiclone-auth", "AES128", "guiclone-priv");
  // From here the main window's fields name the clone itself. This change has no confirmation
  // step: the work starts from the button.
  tabs->setCurrentIndex(0);
  type(dialog, "currentAuthField", "guiclone-auth");
  type(dialog, "currentPrivField", "guiclone-priv");
  dialog->findChild<QCheckBox*>("changeAuthBox")->setChecked(true);
  dialog->findChild<QCheckBox*>("changePrivBox")->setChecked(true);
  type(dialog, "newAuthField", "guiclone-auth-2");
  type(dialog, "newAuthAgainField", "guiclone-auth-2");
  type(dialog, "newPrivField", "guiclone-priv-2");
  type(dialog, "newPrivAgainField", "guiclone-priv-2");
  click(dialog, "changeButton");
  ASSERT_TRUE(wait_for([&] { return !dialog->running(); }));
  EXPECT_TRUE(dialog->log().contains("Checked: a Get with the new pass phrases is answered.")) << dialog->log().toStdString();
  EXPECT_TRUE(answered("guiclone", "guiclone-auth-2", "guiclone-priv-2"));
  // The old pair must fail as well, which shows that the keys were replaced.
  EXPECT_FALSE(answered("guiclone", "guiclone-auth", "guiclone-priv"));

  // Deleted by the admin, after its confirmation.
  fields(agent_->port(), kAdmin, "SHA1", kAdminAuth, "AES128", kAdminPriv);
  tabs->setCurrentIndex(2);
  type(dialog, "deleteNameField", "guiclone");
  click(dialog, "deleteButton");
  ASSERT_EQ(pages->currentIndex(), 1);
  click(dialog, "confirmButton");
  ASSERT_TRUE(wait_for([&] { return !dialog->running(); }));
  EXPECT_TRUE(dialog->log().contains("User \"guiclone\" deleted: the device no longer knows it.")) << dialog->log().toStdString();
  // Uses the pair that was answered just before the deletion, so a refusal here comes from the
  // missing user and not from wrong pass phrases.
  EXPECT_FALSE(answered("guiclone", "guiclone-auth-2", "guiclone-priv-2"));
}

}  // namespace
}  // namespace apptest
