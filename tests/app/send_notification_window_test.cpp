// The Send Notification window: opened on a notification of the MIB tree and
// from Tools, its bindings from the MIB (the index's value filled in, the
// rest typed or read from the main window's device), what the MIB refuses
// held back, and Send into the main window's panes, received by a receiver of
// the test's own (the program's own notify::Receiver, which answers informs).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

#include <fstream>
#include <sstream>

#include "agents.h"
#include "mib/mib_panel.h"
#include "notify/receiver.h"
#include "panes/output_panes.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "send/send_notification_window.h"
#include "trapsend/engine.h"
#include "window_fixture.h"

namespace apptest {
namespace {

constexpr int kValueColumn = 3;

class SendWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    log_ = std::make_shared<notify::Log>();
    receiver_ = std::make_unique<notify::Receiver>(log_);
    notify::Options options;
    options.address = "127.0.0.1";
    options.port = 0;
    options.engine = {notify::new_engine_id(), 1};
    std::string error;
    const auto user = notify::make_user("sender", "SHA1", "sender-auth", "AES128", "sender-priv", error);
    ASSERT_TRUE(user) << error;
    options.users = {*user};
    ASSERT_TRUE(receiver_->start(options).ok());
  }
  void TearDown() override {
    receiver_.reset();
    WindowTest::TearDown();
  }

  template <typename T>
  static T* child(QWidget* parent, const char* name) {
    auto* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  app::SendNotificationWindow* shown_window() const {
    return window_->findChild<app::SendNotificationWindow*>("sendNotificationWindow");
  }
  static void type_in(QLineEdit* field, const QString& text) {
    field->setText(text);
    emit field->editingFinished();
  }
  // The receiver's address in the window's fields.
  void aim(app::SendNotificationWindow* w) const {
    child<QLineEdit>(w, "addressField")->setText("127.0.0.1");
    child<QLineEdit>(w, "portField")->setText(QString::number(receiver_->port()));
    child<QLineEdit>(w, "communityField")->setText("public");
  }
  void send_and_wait(app::SendNotificationWindow* w) {
    QPushButton* send = child<QPushButton>(w, "sendButton");
    ASSERT_TRUE(send->isEnabled()) << child<QLabel>(w, "problemLabel")->text().toStdString();
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(wait_for([this] { return !window_->run_control().run_active(); }));
  }
  QStringList pane_lines() const {
    QStringList lines;
    auto* pane = window_->panes().pane(run::kSelectablePane);
    for (int i = 0; i < pane->count(); ++i) lines << pane->line(i);
    return lines;
  }
  // What the receiver took, one text a notification.
  std::vector<notify::EntryPtr> received(std::size_t count) const {
    EXPECT_TRUE(wait_for([&] { return log_->since(0, 100).size() >= count; }, 10000));
    return log_->since(0, 100);
  }

  std::shared_ptr<notify::Log> log_;
  std::unique_ptr<notify::Receiver> receiver_;
};

std::string value_of(const notify::Entry& e, const std::string& oid) {
  for (const snmp::Vb& vb : e.notification.vbs) {
    if (vb.get_printable_oid() == oid) return vb.get_printable_value();
  }
  return "(none)";
}

// From a notification in the MIB tree: its objects become the rows, the
// index fills ifIndex; what is missing or refused keeps Send back; an inform
// is acknowledged and the main window's panes say so.
TEST_F(SendWindowTest, AnInformFromTheMibTree) {
  window_->menus().mib_tree->setChecked(true);
  app::MibPanel* panel = window_->mib_panel();
  ASSERT_TRUE(wait_for([panel] { return panel->tree_view()->isVisible(); }, 5000));
  ASSERT_TRUE(panel->reveal({1, 3, 6, 1, 6, 3, 1, 1, 5, 3}));
  QTreeView* tree = panel->tree_view();
  emit tree->customContextMenuRequested(tree->visualRect(tree->currentIndex()).center());
  auto* menu = panel->findChild<QMenu*>("mibMenu");
  ASSERT_NE(menu, nullptr);
  auto* open = menu->findChild<QAction*>("sendNotificationMibAction");
  ASSERT_NE(open, nullptr);
  open->trigger();
  menu->close();
  app::SendNotificationWindow* w = shown_window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(child<QLineEdit>(w, "notificationField")->text(), "IF-MIB::linkDown");

  type_in(child<QLineEdit>(w, "indexField"), "5");
  QTableWidget* table = child<QTableWidget>(w, "bindingsTable");
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->item(0, 0)->text(), "IF-MIB::ifIndex.5");
  EXPECT_EQ(table->item(0, kValueColumn)->text(), "5");
  EXPECT_FALSE(child<QPushButton>(w, "sendButton")->isEnabled());
  EXPECT_TRUE(child<QLabel>(w, "problemLabel")->text().contains("IF-MIB::ifAdminStatus.5 has no value"));

  // A label the MIB does not know is refused; one it knows is taken.
  table->item(1, kValueColumn)->setText("down");
  table->item(2, kValueColumn)->setText("sideways");
  EXPECT_FALSE(child<QPushButton>(w, "sendButton")->isEnabled());
  EXPECT_TRUE(child<QLabel>(w, "problemLabel")->text().contains("\"sideways\" is neither a number nor a label"));
  table->item(2, kValueColumn)->setText("lowerLayerDown");
  EXPECT_TRUE(child<QLabel>(w, "problemLabel")->text().isEmpty());

  aim(w);
  child<QComboBox>(w, "kindBox")->setCurrentIndex(1);  // Inform
  send_and_wait(w);
  const QStringList lines = pane_lines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.front().toStdString(), "Inform IF-MIB::linkDown to 127.0.0.1:" + std::to_string(receiver_->port()) +
                                             " SNMPv2c Retries=1 Timeout=1000ms");
  EXPECT_EQ(lines.back(), "Inform acknowledged.");
  const auto got = received(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->notification.kind, snmp::NotificationKind::inform);
  EXPECT_EQ(value_of(*got[0], "1.3.6.1.2.1.2.2.1.1.5"), "5");
  EXPECT_EQ(value_of(*got[0], "1.3.6.1.2.1.2.2.1.7.5"), "2");
  EXPECT_EQ(value_of(*got[0], "1.3.6.1.2.1.2.2.1.8.5"), "7");
}

// From Tools: the values read from the main window's device (snmpd's
// loopback interface), then an SNMPv3 trap from our own engine; a value
// typed that the MIB refuses goes only when insisted on.
TEST_F(SendWindowTest, AnSnmpv3TrapWithValuesReadFromTheDevice) {
  testsupport::SnmpdAgent agent;
  edit(run::kAddress)->setText("127.0.0.1");
  edit(run::kPort)->setText(QString::number(agent.port()));
  edit(run::kCommunity)->setText("public");
  window_->findChild<QAction*>("sendNotificationAction")->trigger();
  app::SendNotificationWindow* w = shown_window();
  ASSERT_NE(w, nullptr);
  type_in(child<QLineEdit>(w, "notificationField"), "linkUp");
  type_in(child<QLineEdit>(w, "indexField"), "1");
  QTest::mouseClick(child<QPushButton>(w, "readValuesButton"), Qt::LeftButton);
  QTableWidget* table = child<QTableWidget>(w, "bindingsTable");
  ASSERT_TRUE(wait_for([&] {
    return !window_->run_control().run_active() && !table->item(1, kValueColumn)->text().isEmpty() &&
           !table->item(2, kValueColumn)->text().isEmpty();
  }));
  EXPECT_EQ(table->item(1, kValueColumn)->text(), "up");
  EXPECT_TRUE(child<QLabel>(w, "problemLabel")->text().isEmpty());

  // Typed over what was read: outside the labels, sent only when insisted on.
  table->item(2, kValueColumn)->setText("42");
  EXPECT_FALSE(child<QPushButton>(w, "sendButton")->isEnabled());
  child<QCheckBox>(w, "insistBox")->setChecked(true);
  EXPECT_TRUE(child<QPushButton>(w, "sendButton")->isEnabled());

  aim(w);
  // A port in the address shows in the port field.
  child<QLineEdit>(w, "portField")->setText("9");
  child<QLineEdit>(w, "addressField")->setText("udp:127.0.0.1:" + QString::number(receiver_->port()));
  EXPECT_EQ(child<QLineEdit>(w, "portField")->text(), QString::number(receiver_->port()));
  child<QComboBox>(w, "versionBox")->setCurrentText("v3");
  child<QLineEdit>(w, "userField")->setText("sender");
  child<QComboBox>(w, "authProtocolBox")->setCurrentText("SHA1");
  child<QLineEdit>(w, "authPasswordField")->setText("sender-auth");
  child<QComboBox>(w, "privProtocolBox")->setCurrentText("AES128");
  child<QLineEdit>(w, "privPasswordField")->setText("sender-priv");
  send_and_wait(w);
  const QStringList lines = pane_lines();
  ASSERT_GE(lines.size(), 3);
  EXPECT_TRUE(lines[1].startsWith("Security: user sender, authPriv, engine ID ")) << lines[1].toStdString();
  EXPECT_EQ(lines.back(), "Trap sent.");
  const auto got = received(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->notification.version, 3);
  EXPECT_EQ(got[0]->notification.security_level, snmp::SNMP_SECURITY_LEVEL_AUTH_PRIV);
  EXPECT_EQ(value_of(*got[0], "1.3.6.1.2.1.2.2.1.7.1"), "1");
  EXPECT_EQ(value_of(*got[0], "1.3.6.1.2.1.2.2.1.8.1"), "42");
  // It came from the engine kept in the state folder.
  std::ifstream state(trapsend::local_engine_path());
  std::stringstream kept;
  kept << state.rdbuf();
  std::string hex;
  for (std::uint8_t b : got[0]->notification.engine_id) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  EXPECT_NE(kept.str().find("engine-id " + hex + "\n"), std::string::npos) << kept.str();
}

}  // namespace
}  // namespace apptest
