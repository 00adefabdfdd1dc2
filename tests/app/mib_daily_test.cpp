// The MIB panel for daily use, with the built-in modules: a search that finds
// what operators paste (MODULE::name, any case, name.index, instance OIDs),
// clearing it clears the details; Get, GetNext and Walk from the tree's
// context menu against snmpd, and Watch and Set... beside them; "Show in MIB
// Tree" from a result line.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "agents.h"
#include "mib/load.h"
#include "mib/mib_panel.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "set/set_dialog.h"
#include "watch/series.h"
#include "watch/watch_opener.h"
#include "watch/watch_window.h"
#include "window_fixture.h"

namespace apptest {
namespace {

class MibDailyTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window_->mibs().set_store(mib::builtin());
  }
  app::MibPanel* open_panel() {
    window_->menus().mib_tree->setChecked(true);
    app::MibPanel* panel = window_->mib_panel();
    EXPECT_TRUE(wait_for([panel] { return panel->tree_view()->isVisible() && panel->tree_view()->height() > 50; }, 5000));
    return panel;
  }
  static QString first_match(app::MibPanel* panel) {
    QAbstractItemModel* model = panel->match_view()->model();
    return model->rowCount() > 0 ? model->index(0, 0).data().toString() : QString();
  }
  // The panel's context menu for its current entry, as a right-click opens it.
  static QMenu* panel_menu(app::MibPanel* panel) {
    QAbstractItemView* view =
        panel->match_view()->isVisible() ? static_cast<QAbstractItemView*>(panel->match_view()) : panel->tree_view();
    emit view->customContextMenuRequested(view->visualRect(view->currentIndex()).center());
    return panel->findChild<QMenu*>("mibMenu");
  }
  // Searches `text` in the panel and triggers the item `name` of the first
  // match's context menu; false when it is missing or disabled.
  static bool trigger_for_search(app::MibPanel* panel, const char* text, const char* name) {
    panel->search_field()->setText(text);
    QMenu* menu = panel_menu(panel);
    QAction* action = menu != nullptr ? menu->findChild<QAction*>(name) : nullptr;
    const bool usable = action != nullptr && action->isEnabled();
    if (usable) action->trigger();
    delete menu;
    return usable;
  }
  void target(int port) {
    edit(run::kAddress)->setText("127.0.0.1");
    edit(run::kPort)->setText(QString::number(port));
    edit(run::kCommunity)->setText("public");
  }
  QStringList lines() const {
    auto* pane = qobject_cast<app::ResultPane*>(control(run::kSelectablePane));
    QStringList out;
    for (int i = 0; i < pane->count(); ++i) out << pane->line(i);
    return out;
  }
};

TEST_F(MibDailyTest, SearchFindsWhatOperatorsPasteAndClearingClearsTheDetails) {
  app::MibPanel* panel = open_panel();
  const struct {
    const char* typed;
    const char* first;    // the first match
    const char* details;  // the first line of the details
  } cases[] = {
      {"IF-MIB::ifDescr", "ifDescr  1.3.6.1.2.1.2.2.1.2", "IF-MIB::ifDescr"},
      {"if-mib::IFDESCR", "ifDescr  1.3.6.1.2.1.2.2.1.2", "IF-MIB::ifDescr"},
      {"ifdescr", "ifDescr  1.3.6.1.2.1.2.2.1.2", "IF-MIB::ifDescr"},
      {"ifdescr.3", "ifDescr  1.3.6.1.2.1.2.2.1.2", "Instance: IF-MIB::ifDescr.3 (1.3.6.1.2.1.2.2.1.2.3)"},
      {"1.3.6.1.2.1.2.2.1.2.3", "ifDescr  1.3.6.1.2.1.2.2.1.2", "Instance: IF-MIB::ifDescr.3 (1.3.6.1.2.1.2.2.1.2.3)"},
      {"SNMPv2-MIB::sysName.0", "sysName  1.3.6.1.2.1.1.5", "Instance: SNMPv2-MIB::sysName.0 (1.3.6.1.2.1.1.5.0)"},
      {"sysUpTime", "sysUpTime  1.3.6.1.2.1.1.3", "SNMPv2-MIB::sysUpTime"},  // before the names holding it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    panel->search_field()->clear();
    QTest::keyClicks(panel->search_field(), c.typed);
    EXPECT_EQ(first_match(panel), c.first);
    EXPECT_EQ(panel->details()->toPlainText().section('\n', 0, 0), c.details);
  }
  // Picking a searched instance puts that instance into the OID field.
  panel->search_field()->setText("ifdescr.3");
  QTest::keyClick(panel->search_field(), Qt::Key_Return);
  QTest::keyClick(panel->match_view(), Qt::Key_Return);
  EXPECT_EQ(edit(run::kOid)->text(), "1.3.6.1.2.1.2.2.1.2.3");

  // No match: no details either, not those of the last match ("z" finds
  // zeroDotZero, "zzz" nothing).
  panel->search_field()->setText("z");
  EXPECT_FALSE(panel->details()->toPlainText().isEmpty());
  panel->search_field()->setText("zzz");
  EXPECT_TRUE(panel->details()->toPlainText().isEmpty());
  EXPECT_EQ(panel->current_node(), nullptr);
  EXPECT_TRUE(panel->current_request_oid().isEmpty());

  // Cleared: no details and no object.
  panel->search_field()->clear();
  EXPECT_TRUE(panel->details()->toPlainText().isEmpty());
  EXPECT_EQ(panel->current_node(), nullptr);
  EXPECT_FALSE(panel->tree_view()->currentIndex().isValid());
}

TEST_F(MibDailyTest, GetGetNextAndWalkFromTheTreeWithTheWindowsSettings) {
  testsupport::SnmpdOptions options;
  options.limited_view = true;
  testsupport::SnmpdAgent agent(options);
  target(agent.port());
  app::MibPanel* panel = open_panel();
  // The form's own choices, which a request from the tree leaves as they are.
  list(run::kRequestType)->setCurrentText("GetBulk");
  auto* subtree_only = by_name<QCheckBox>("subtreeOnlyBox");
  ASSERT_NE(subtree_only, nullptr);
  subtree_only->setChecked(false);

  const struct {
    const char* action;
    mib::Arcs node;
    const char* oid_field;
    const char* request;
    const char* line;  // a line the run shows
  } cases[] = {
      {"mibGetAction", {1, 3, 6, 1, 2, 1, 1, 5}, "1.3.6.1.2.1.1.5.0", "Get",
       "Oid = 1.3.6.1.2.1.1.5.0  Value = browser-test-agent"},
      {"mibGetNextAction", {1, 3, 6, 1, 2, 1, 1, 4}, "1.3.6.1.2.1.1.4.0", "GetNext",
       "Oid = 1.3.6.1.2.1.1.5.0  Value = browser-test-agent"},
      {"mibWalkAction", {1, 3, 6, 1, 2, 1, 1}, "1.3.6.1.2.1.1", "Walk",
       "Oid = 1.3.6.1.2.1.1.6.0  Value = Loopback rack 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    ASSERT_TRUE(panel->reveal(c.node));
    QMenu* menu = panel_menu(panel);
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) items << a->text();
    EXPECT_EQ(items.mid(0, 3), QStringList({"Get", "GetNext", "Walk"}));
    QAction* action = menu->findChild<QAction*>(c.action);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    menu->close();
    delete menu;
    EXPECT_EQ(edit(run::kOid)->text(), c.oid_field);
    EXPECT_EQ(list(run::kRequestType)->currentText(), "GetBulk");
    ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));
    EXPECT_TRUE(lines().contains(c.line)) << lines().join('\n').toStdString();
    EXPECT_TRUE(lines().first().contains(QString::fromLatin1(c.request))) << lines().first().toStdString();
  }
  // The walk read the group's subtree only, though Subtree only is not ticked
  // (the agent serves the interfaces after it).
  for (const QString& line : lines()) {
    if (line.startsWith("Oid = ")) {
      EXPECT_TRUE(line.startsWith("Oid = 1.3.6.1.2.1.1.")) << line.toStdString();
    }
  }
  EXPECT_TRUE(lines().contains("End of Subtree Reached"));
  EXPECT_FALSE(subtree_only->isChecked());

  // Watch and Set... beside them act on the chosen object with the window's
  // settings: a scalar's instance, or the instance a search named (not the
  // whole column).
  auto* opener = window_->findChild<app::WatchOpener*>("watchOpener");
  ASSERT_NE(opener, nullptr);
  const struct {
    const char* search;
    const char* watched;
  } watches[] = {{"sysUpTime", "1.3.6.1.2.1.1.3.0"}, {"ifInOctets.1", "1.3.6.1.2.1.2.2.1.10.1"}};
  for (const auto& c : watches) {
    SCOPED_TRACE(c.search);
    QPointer<app::WatchWindow> opened;
    const auto connection =
        QObject::connect(opener, &app::WatchOpener::watch_opened, [&opened](app::WatchWindow* w) { opened = w; });
    EXPECT_TRUE(trigger_for_search(panel, c.search, "watchNode"));
    QObject::disconnect(connection);
    ASSERT_FALSE(opened.isNull());
    ASSERT_TRUE(wait_for([&opened] { return opened->polls() >= 1; }, 10000));
    ASSERT_EQ(opened->objects().size(), 1u);
    EXPECT_EQ(opened->objects()[0].get_printable(), c.watched);
    const watch::Sample last = opened->series()[0]->at(opened->series()[0]->size() - 1);
    EXPECT_NE(last.kind, watch::ValueKind::none) << last.text;
    delete opened.data();
  }
  const struct {
    const char* search;
    const char* object;
    const char* value;  // read from the device
  } sets[] = {{"sysLocation", "SNMPv2-MIB::sysLocation.0", "Loopback rack 1"},
              {"sysName.0", "SNMPv2-MIB::sysName.0", "browser-test-agent"},
              {"ifDescr.1", "IF-MIB::ifDescr.1", "lo"}};
  for (const auto& c : sets) {
    SCOPED_TRACE(c.search);
    ASSERT_TRUE(trigger_for_search(panel, c.search, "setMibAction"));
    QPointer<app::SetDialog> dialog = window_->findChild<app::SetDialog*>("setDialog");
    ASSERT_FALSE(dialog.isNull());
    auto* current = dialog->findChild<QPlainTextEdit*>("currentValue");
    ASSERT_TRUE(wait_for([&] { return !dialog->reading() && !window_->run_control().run_active() && !current->toPlainText().isEmpty() &&
                                      !current->toPlainText().startsWith("Waiting"); }, 10000));
    EXPECT_EQ(dialog->findChild<QLineEdit*>("objectField")->text(), c.object);
    EXPECT_EQ(current->toPlainText(), c.value);
    delete dialog.data();
  }
}

TEST_F(MibDailyTest, AResultLineIsShownInTheMibTree) {
  const std::vector<std::u16string> block = {u"Oid = 1.3.6.1.2.1.2.2.1.2.3  Value = eth0",
                                             u"Oid = 1.3.6.1.4.1.99999.7.1  Value = 1", u"Total # of Requests = 1"};
  fill_panes(block);
  auto* pane = qobject_cast<app::ResultPane*>(control(run::kSelectablePane));
  const auto menu_for = [&](int row) {
    pane->setCurrentRow(row);
    pane->setFocus();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), pane->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(window_.get(), &event);
    return window_->findChild<QMenu*>("paneMenu");
  };
  struct {
    int row;
    bool enabled;
  } cases[] = {{2, false}, {1, true}, {0, true}};  // no OID; enterprises by prefix; ifDescr
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    QMenu* menu = menu_for(c.row);
    ASSERT_NE(menu, nullptr);
    QAction* show = menu->findChild<QAction*>("showInMibTree");
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->text(), "Show in MIB Tree");
    EXPECT_EQ(show->isEnabled(), c.enabled);
    if (c.enabled) show->trigger();
    delete menu;
  }
  // The last one shown: ifDescr, the panel opened for it.
  ASSERT_NE(window_->mib_panel(), nullptr);
  EXPECT_TRUE(window_->mib_panel()->isVisible());
  ASSERT_NE(window_->mib_panel()->current_node(), nullptr);
  EXPECT_EQ(window_->mib_panel()->current_node()->name, "ifDescr");
  EXPECT_TRUE(window_->mib_panel()->tree_view()->currentIndex().isValid());
}

}  // namespace
}  // namespace apptest
