// The MIB menu and panel: showing it widens the window and leaves the dialog
// as it is, search, picking a node into the OID field, a node's details, the
// status line for an output line, "Open as Table", and the modules loaded
// from files (remembered across a restart, a broken one listed, the list of
// modules, a remembered folder removed).
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "agents.h"
#include "panes/output_panes.h"
#include "mib/load.h"
#include "mib/store.h"
#include "mib/mib_loader.h"
#include "mib/mib_panel.h"
#include "modules/modules_window.h"
#include "panes/status_line.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "run/testing.h"
#include "window_fixture.h"

namespace apptest {
namespace {

using mib::Arcs;
using mib::Kind;
using mib::Node;

// Builds one node of the fixed store. Access and status are filled in for scalars and columns
// alone, so the details of other kinds come out shorter: ifEntry is expected without an Access or
// Status line. An empty syntax likewise leaves out the Syntax line.
Node node(std::string module, std::string name, Arcs oid, Kind kind = Kind::node, std::string syntax = "") {
  Node n;
  n.module = std::move(module);
  n.name = std::move(name);
  n.oid = std::move(oid);
  n.kind = kind;
  n.syntax = std::move(syntax);
  if (kind == Kind::scalar || kind == Kind::column) {
    n.access = "read-only";
    n.status = "current";
  }
  return n;
}

// A few objects of the standard modules, and one of an enterprise whose
// number no module names.
std::shared_ptr<const mib::Store> test_store() {
  // The nodes are not in OID order on purpose to keep: sysUpTimeInstance (...1.3.0) stands before
  // sysUpTime (...1.3), and ifOperStatus (column 8) before ifSpeed (column 5). The search test
  // expects OID order, so the ordering has to come from the store or the panel and not from this
  // list. A node added here can also change the exact match lists and row texts expected below.
  std::vector<Node> nodes;
  nodes.push_back(node("SNMPv2-SMI", "iso", {1}));
  nodes.push_back(node("SNMPv2-SMI", "org", {1, 3}));
  nodes.push_back(node("SNMPv2-SMI", "dod", {1, 3, 6}));
  nodes.push_back(node("SNMPv2-SMI", "internet", {1, 3, 6, 1}));
  nodes.push_back(node("SNMPv2-SMI", "mib-2", {1, 3, 6, 1, 2, 1}));
  nodes.push_back(node("SNMPv2-SMI", "enterprises", {1, 3, 6, 1, 4, 1}));
  nodes.push_back(node("SNMPv2-MIB", "system", {1, 3, 6, 1, 2, 1, 1}));
  Node descr = node("SNMPv2-MIB", "sysDescr", {1, 3, 6, 1, 2, 1, 1, 1}, Kind::scalar, "OCTET STRING");
  descr.textual_convention = "DisplayString";
  nodes.push_back(descr);
  // A plain node whose OID is the instance .0 of the scalar sysUpTime, and whose module is another
  // one. It gives the tree a named object below a scalar.
  Node uptime = node("DISMAN-EVENT-MIB", "sysUpTimeInstance", {1, 3, 6, 1, 2, 1, 1, 3, 0}, Kind::node);
  nodes.push_back(uptime);
  nodes.push_back(node("SNMPv2-MIB", "sysUpTime", {1, 3, 6, 1, 2, 1, 1, 3}, Kind::scalar, "TimeTicks"));
  nodes.push_back(node("SNMPv2-MIB", "sysName", {1, 3, 6, 1, 2, 1, 1, 5}, Kind::scalar, "OCTET STRING"));
  nodes.push_back(node("IF-MIB", "interfaces", {1, 3, 6, 1, 2, 1, 2}));
  nodes.push_back(node("IF-MIB", "ifNumber", {1, 3, 6, 1, 2, 1, 2, 1}, Kind::scalar, "Integer32"));
  Node table = node("IF-MIB", "ifTable", {1, 3, 6, 1, 2, 1, 2, 2}, Kind::table);
  table.access = "not-accessible";
  nodes.push_back(table);
  Node row = node("IF-MIB", "ifEntry", {1, 3, 6, 1, 2, 1, 2, 2, 1}, Kind::row);
  row.index = {"IF-MIB::ifIndex"};
  nodes.push_back(row);
  Node index = node("IF-MIB", "ifIndex", {1, 3, 6, 1, 2, 1, 2, 2, 1, 1}, Kind::column, "Integer32");
  index.textual_convention = "InterfaceIndex";
  nodes.push_back(index);
  Node status = node("IF-MIB", "ifOperStatus", {1, 3, 6, 1, 2, 1, 2, 2, 1, 8}, Kind::column, "INTEGER");
  // The gap between 3 and 7 is needed: the status line test shows value 5 for this column and
  // expects no label for it.
  status.named_numbers = {{1, "up"}, {2, "down"}, {3, "testing"}, {7, "lowerLayerDown"}};
  status.description = "The current operational state of the interface.";
  nodes.push_back(status);
  Node speed = node("IF-MIB", "ifSpeed", {1, 3, 6, 1, 2, 1, 2, 2, 1, 5}, Kind::column, "Gauge32");
  speed.units = "bits per second";
  nodes.push_back(speed);
  // The arcs 99999 and 99999.1 above this leaf have no node of their own. The tree test needs them
  // nameless to see them drawn by number.
  nodes.push_back(node("TEST-MIB", "testLeaf", {1, 3, 6, 1, 4, 1, 99999, 1, 1}, Kind::scalar, "Integer32"));
  return std::make_shared<const mib::Store>(std::move(nodes));
}

// BROWSER_SOURCE_DIR has to be defined by the build as a string literal, since it is joined to the
// rest of the path at compile time.
QString mibs_dir() { return QStringLiteral(BROWSER_SOURCE_DIR "/tests/app/mibs"); }

// Fixture for the tests with exact expectations: it puts the small store above in place of
// whatever modules the window has, so that match lists, details and names do not depend on
// installed MIB files. The tests that load real files use MibFilesTest instead.
class MibPanelTest : public WindowTest {
 protected:
  // The base class goes first, because the next line already uses window_.
  void SetUp() override {
    WindowTest::SetUp();
    window_->mibs().set_store(test_store());
  }

  // Shows the panel through its menu action and waits until the tree has a real height, as the
  // tests click at positions taken from its layout. Calling it with the panel already shown is
  // harmless, since setChecked(true) on a checked action changes nothing. A timeout is recorded as
  // a failure, but the panel is still returned and the test goes on.
  app::MibPanel* open_panel() {
    window_->menus().mib_tree->setChecked(true);
    app::MibPanel* panel = window_->mib_panel();
    EXPECT_TRUE(wait_for([panel] { return panel->tree_view()->isVisible() && panel->tree_view()->height() > 50; }, 5000));
    return panel;
  }
  // The display text of the match rows from top to bottom, in the form "name, two spaces, OID".
  // The order is part of what the tests compare.
  QStringList matches(app::MibPanel* panel) const {
    QStringList out;
    QAbstractItemModel* model = panel->match_view()->model();
    for (int row = 0; row < model->rowCount(); ++row) out << model->index(row, 0).data().toString();
    return out;
  }
  // Selects the tree's node for `oid` and returns where it is drawn.
  QPoint tree_point(app::MibPanel* panel, const Arcs& oid) {
    EXPECT_TRUE(panel->reveal(oid));
    QTreeView* tree = panel->tree_view();
    // The point is in the coordinates of the tree's viewport, so clicks must be sent to the
    // viewport and not to the tree. Revealing another node can scroll or expand the tree, so take
    // a new point right before its use.
    return tree->visualRect(tree->currentIndex()).center();
  }
  QString oid_field() const { return edit(run::kOid)->text(); }
};

// Checks the menu bar by position and by exact text, including the ampersands of the shortcuts and
// the one-character ellipsis. A new menu or item therefore needs this test changed too.
TEST_F(MibPanelTest, MibMenuBesideAboutWithItsItemsAndShortcut) {
  const QList<QAction*> bar = window_->menu_bar()->actions();
  // Fatal on a mismatch, because the lines after it index the list up to 5.
  ASSERT_EQ(bar.size(), 6);
  EXPECT_EQ(bar[2]->text(), "&View");
  EXPECT_EQ(bar[3]->text(), "&MIB");
  EXPECT_EQ(bar[3]->menu(), window_->menus().mib);
  EXPECT_EQ(bar[4]->text(), "&Tools");
  EXPECT_EQ(bar[5]->text(), "&About");
  // About has no submenu: it is an action directly in the bar.
  EXPECT_EQ(bar[5]->menu(), nullptr);
  QStringList items;
  for (QAction* action : window_->menus().mib->actions())
    if (!action->isSeparator()) items << action->text();
  EXPECT_EQ(items, (QStringList{"MIB &Tree", "Load MIB &File…", "Load MIB F&older…", "&Modules…", "Open as T&able"}));
  EXPECT_TRUE(window_->menus().mib_tree->isCheckable());
  EXPECT_EQ(window_->menus().mib_tree->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));

  // Ctrl+T from the OID field shows the panel, and again hides it.
  EXPECT_EQ(window_->mib_panel(), nullptr);  // not made before it is first shown
  // The focus is in a text field on purpose, where a key press could end up as typed text instead
  // of reaching the shortcut.
  edit(run::kOid)->setFocus();
  QTest::keyClick(edit(run::kOid), Qt::Key_T, Qt::ControlModifier);
  ASSERT_NE(window_->mib_panel(), nullptr);
  EXPECT_TRUE(window_->mib_panel()->isVisible());
  EXPECT_TRUE(window_->menus().mib_tree->isChecked());
  EXPECT_TRUE(edit(run::kOid)->text().isEmpty());  // no "t" typed into the field
  QTest::keyClick(edit(run::kOid), Qt::Key_T, Qt::ControlModifier);
  // The panel is still reached through mib_panel() after hiding, so hiding must keep the object
  // and not delete it.
  EXPECT_FALSE(window_->mib_panel()->isVisible());
  EXPECT_FALSE(window_->menus().mib_tree->isChecked());
}

TEST_F(MibPanelTest, ThePanelWidensTheWindowAndTheDialogKeepsItsControlsInPlace) {
  // Direct children only: their geometry is relative to the client area, so it must stay the same
  // even though the area itself moves to the right when the panel opens.
  QList<QWidget*> widgets = by_name("clientArea")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  QList<QRect> before;
  for (QWidget* w : widgets) before << w->geometry();
  // These sizes must be read before the panel opens, as both the widened and the restored window
  // are measured against them.
  const int width = window_->width();
  const int height = window_->height();
  const int client_width = by_name("clientArea")->width();

  app::MibPanel* panel = open_panel();
  const int handle = by_name<QSplitter>("mibSplitter")->handleWidth();
  // Resizing may take effect later, so the sizes are polled, and the panel's width is read anew on
  // every try. For example, a 700 wide window with a panel of 250 and a handle of 5 has to reach
  // 955, while the client area stays as wide as it was.
  ASSERT_TRUE(wait_for([&] { return window_->width() == width + panel->width() + handle; }, 5000));
  ASSERT_TRUE(wait_for([&] { return by_name("clientArea")->width() == client_width; }, 5000));
  EXPECT_GT(panel->width(), 100);
  EXPECT_EQ(window_->height(), height);
  // At the window's left edge; the dialog's area right of it, as large as before.
  EXPECT_EQ(panel->mapTo(window_.get(), QPoint(0, 0)).x(), 0);
  EXPECT_EQ(by_name("clientArea")->mapTo(window_.get(), QPoint(0, 0)).x(), panel->width() + handle);
  for (qsizetype i = 0; i < widgets.size(); ++i)
    EXPECT_EQ(widgets[i]->geometry(), before[i]) << widgets[i]->objectName().toStdString();
  // The splitter can narrow the panel, never hide it; the dialog keeps its least width.
  EXPECT_GT(panel->minimumWidth(), 50);
  // The window's least width must cover the three parts side by side. With a panel minimum of 200
  // and a handle of 5 that is at least 855, or the dialog could be squeezed below its 650.
  EXPECT_GE(window_->minimumWidth(), panel->minimumWidth() + handle + 650);

  // Closing gives back exactly the width that opening added. A leftover of even the handle's width
  // would make the window grow with every toggle.
  window_->menus().mib_tree->setChecked(false);
  ASSERT_TRUE(wait_for([&] { return window_->width() == width; }, 5000));
  ASSERT_TRUE(wait_for([&] { return by_name("clientArea")->width() == client_width; }, 5000));
  EXPECT_FALSE(panel->isVisible());
  for (qsizetype i = 0; i < widgets.size(); ++i)
    EXPECT_EQ(widgets[i]->geometry(), before[i]) << widgets[i]->objectName().toStdString();
}

TEST_F(MibPanelTest, SearchFindsByNameAndByOidPrefixAsTheOperatorTypes) {
  app::MibPanel* panel = open_panel();
  // Names match anywhere and in any case: "OPERstat" finds ifOperStatus by its middle. An OID
  // typed without a last dot includes the object itself, so 1.3.6.1.2.1.2.2.1 lists ifEntry first.
  // With a last dot it means what lies below, so ".1.3.6.1.4.1." finds testLeaf but not
  // enterprises; the leading dot is ignored.
  const struct {
    const char* typed;
    QStringList found;
  } cases[] = {
      {"OPERstat", {"ifOperStatus  1.3.6.1.2.1.2.2.1.8"}},
      {"sys", {"system  1.3.6.1.2.1.1", "sysDescr  1.3.6.1.2.1.1.1", "sysUpTime  1.3.6.1.2.1.1.3",
               "sysUpTimeInstance  1.3.6.1.2.1.1.3.0", "sysName  1.3.6.1.2.1.1.5"}},
      {"1.3.6.1.2.1.2.2.1", {"ifEntry  1.3.6.1.2.1.2.2.1", "ifIndex  1.3.6.1.2.1.2.2.1.1",
                             "ifSpeed  1.3.6.1.2.1.2.2.1.5", "ifOperStatus  1.3.6.1.2.1.2.2.1.8"}},
      {".1.3.6.1.4.1.", {"testLeaf  1.3.6.1.4.1.99999.1.1"}},
      {"nothing-like-it", {}},
  };
  for (const auto& c : cases) {
    // keyClicks adds to what is in the field, so the previous text must go first. Typing key by
    // key runs the search on the unfinished texts as well, and the list must end up right after
    // the last key.
    panel->search_field()->clear();
    QTest::keyClicks(panel->search_field(), c.typed);
    // The matches take the place of the tree while there is a search text, even when nothing is
    // found, as the last case shows.
    EXPECT_TRUE(panel->match_view()->isVisible()) << c.typed;
    EXPECT_FALSE(panel->tree_view()->isVisible()) << c.typed;
    EXPECT_EQ(matches(panel), c.found) << c.typed;
  }
  // The first match is the one whose details are shown.
  panel->search_field()->setText("ifspeed");
  EXPECT_TRUE(panel->details()->toPlainText().startsWith("IF-MIB::ifSpeed\n"));
  // An emptied search brings the tree back; Escape there empties it, and
  // does not close the window.
  QTest::keyClick(panel->search_field(), Qt::Key_Escape);
  EXPECT_TRUE(panel->search_field()->text().isEmpty());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(panel->tree_view()->isVisible());
}

TEST_F(MibPanelTest, TheTreeNestsByNumberWithNamesNumbersAndMarks) {
  app::MibPanel* panel = open_panel();
  QAbstractItemModel* model = panel->tree_view()->model();
  // One top row, because the OIDs in the store all begin with 1.
  ASSERT_EQ(model->rowCount(), 1);
  const QModelIndex iso = model->index(0, 0);
  EXPECT_EQ(iso.data().toString(), "iso (1)");
  ASSERT_TRUE(panel->reveal({1, 3, 6, 1, 4, 1, 99999, 1, 1}));
  // An arc no module names is shown by its number.
  const QModelIndex leaf = panel->tree_view()->currentIndex();
  // The label is the name with the last arc in brackets. Going up from 1.3.6.1.4.1.99999.1.1 the
  // parents are "1", "99999" and then "enterprises (1)", so arcs without a node still get their
  // own row.
  EXPECT_EQ(leaf.data().toString(), "testLeaf (1)");
  EXPECT_EQ(leaf.parent().data().toString(), "1");
  EXPECT_EQ(leaf.parent().parent().data().toString(), "99999");
  EXPECT_EQ(leaf.parent().parent().parent().data().toString(), "enterprises (1)");
  // Scalars, tables, rows and columns carry a mark; plain nodes none.
  EXPECT_FALSE(leaf.data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_TRUE(leaf.parent().data(Qt::DecorationRole).value<QIcon>().isNull());
  // A table, a row and a column; the scalar was checked with testLeaf above.
  for (const Arcs& oid : {Arcs{1, 3, 6, 1, 2, 1, 2, 2}, Arcs{1, 3, 6, 1, 2, 1, 2, 2, 1}, Arcs{1, 3, 6, 1, 2, 1, 2, 2, 1, 8}}) {
    ASSERT_TRUE(panel->reveal(oid));
    EXPECT_FALSE(panel->tree_view()->currentIndex().data(Qt::DecorationRole).value<QIcon>().isNull());
  }
}

TEST_F(MibPanelTest, DoubleClickOrEnterPutsANodeIntoTheOidFieldAScalarWithItsInstance) {
  app::MibPanel* panel = open_panel();
  QWidget* viewport = panel->tree_view()->viewport();
  // An item view takes a double click as one only on the item pressed before it, so a plain click
  // at the same point goes first.
  auto double_click = [viewport](const QPoint& at) {
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
  };
  double_click(tree_point(panel, {1, 3, 6, 1, 2, 1, 1, 5}));
  // A scalar has exactly one instance, so .0 is added and the field can be used for a Get as it
  // is. The column below stays without an index, since the panel cannot know which row is meant.
  EXPECT_EQ(oid_field(), "1.3.6.1.2.1.1.5.0");
  double_click(tree_point(panel, {1, 3, 6, 1, 2, 1, 2, 2, 1, 8}));
  EXPECT_EQ(oid_field(), "1.3.6.1.2.1.2.2.1.8");
  // A single click only selects.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, tree_point(panel, {1, 3, 6, 1, 2, 1, 1, 1}));
  // The field still holds the column picked before. Had the single click picked sysDescr, it would
  // read 1.3.6.1.2.1.1.1.0.
  EXPECT_EQ(oid_field(), "1.3.6.1.2.1.2.2.1.8");
  // Called for its selection only; the point it returns is not needed, as the pick is made by key.
  tree_point(panel, {1, 3, 6, 1, 2, 1, 2, 2});
  panel->tree_view()->setFocus();
  QTest::keyClick(panel->tree_view(), Qt::Key_Return);
  EXPECT_EQ(oid_field(), "1.3.6.1.2.1.2.2");
  // From the matches of a search too.
  QTest::keyClicks(panel->search_field(), "sysdescr");
  // Down must move the focus from the search field into the list, or the Enter below would not
  // reach a match. Key_Enter is the keypad's key, Key_Return in the tree above the main one, so
  // both are covered.
  QTest::keyClick(panel->search_field(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), panel->match_view());
  QTest::keyClick(panel->match_view(), Qt::Key_Enter);
  EXPECT_EQ(oid_field(), "1.3.6.1.2.1.1.1.0");
}

TEST_F(MibPanelTest, DetailsOfAColumnWithNamedNumbersAndOfARow) {
  app::MibPanel* panel = open_panel();
  ASSERT_TRUE(panel->reveal({1, 3, 6, 1, 2, 1, 2, 2, 1, 8}));
  // The whole text is compared, which fixes the order of the lines and that a property without a
  // value has no line: ifOperStatus has no textual convention, units or index, and none is shown.
  // There is no line break at the end.
  EXPECT_EQ(panel->details()->toPlainText(),
            "IF-MIB::ifOperStatus\n"
            "OID: 1.3.6.1.2.1.2.2.1.8\n"
            "Kind: column\n"
            "Syntax: INTEGER\n"
            "Named numbers: up(1), down(2), testing(3), lowerLayerDown(7)\n"
            "Access: read-only\n"
            "Status: current\n"
            "Description:\n"
            "The current operational state of the interface.");
  ASSERT_TRUE(panel->reveal({1, 3, 6, 1, 2, 1, 2, 2, 1}));
  EXPECT_EQ(panel->details()->toPlainText(),
            "IF-MIB::ifEntry\nOID: 1.3.6.1.2.1.2.2.1\nKind: row\nIndex: IF-MIB::ifIndex");
  ASSERT_TRUE(panel->reveal({1, 3, 6, 1, 2, 1, 2, 2, 1, 5}));
  // The line breaks on both sides make this match a complete line, so a syntax followed by more
  // text would fail.
  EXPECT_TRUE(panel->details()->toPlainText().contains("\nSyntax: Gauge32\n"));
  EXPECT_TRUE(panel->details()->toPlainText().endsWith("\nUnits: bits per second"));
  ASSERT_TRUE(panel->reveal({1, 3, 6, 1, 2, 1, 2, 2, 1, 1}));
  EXPECT_TRUE(panel->details()->toPlainText().contains("\nTextual convention: InterfaceIndex\n"));
}

TEST_F(MibPanelTest, StatusLineNamesTheSelectedLinesOidSyntaxAndValueLabel) {
  // Goes row by row with the expected texts below: a line added to one list needs its partner at
  // the same place in the other.
  const std::vector<std::u16string> lines = {
      u"SNMP++ Walk to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms",
      u"Oid = 1.3.6.1.2.1.2.2.1.8.3  Value = 1",
      u"Oid = 1.3.6.1.2.1.2.2.1.8.4  Value = 7",
      u"Oid = 1.3.6.1.2.1.2.2.1.8.5  Value = 5",
      u"Oid = 1.3.6.1.2.1.1.1.0  Value = Linux box",
      u"Oid = 1.3.6.1.4.1.99998.7  Value = 1",
      u"Oid = 1.3.6.1.2.1.2.2.1.5.3  End of MIB view.",
      u"Oid = 2.999  Value = 1",
  };
  // The longest known prefix gives the name and the remaining arcs follow it:
  // 1.3.6.1.2.1.2.2.1.8.3 is ifOperStatus plus .3. For 1.3.6.1.4.1.99998.7 the nearest named node
  // is enterprises, which has no syntax, so nothing follows. 2.999 has no named node above it and
  // stays numeric. Value 5 has no label, and "End of MIB view." has no value, so both end after
  // the syntax.
  const QString expected[] = {
      "",
      "IF-MIB::ifOperStatus.3 · INTEGER · up(1)",
      "IF-MIB::ifOperStatus.4 · INTEGER · lowerLayerDown(7)",
      "IF-MIB::ifOperStatus.5 · INTEGER",
      "SNMPv2-MIB::sysDescr.0 · OCTET STRING (DisplayString)",
      "SNMPv2-SMI::enterprises.99998.7",
      "IF-MIB::ifSpeed.3 · Gauge32",
      "2.999",
  };
  fill_panes(lines);
  auto* pane = window_->panes().pane(run::kSelectablePane);
  for (int row = 0; row < pane->count(); ++row) {
    // ClearAndSelect drops the row selected before, so the status line has a single line to
    // describe.
    pane->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(by_name<app::StatusLine>("statusLine")->text(), expected[row]) << row;
    // The line itself stays as it is.
    EXPECT_EQ(pane->line(row), QString::fromStdU16String(lines[static_cast<std::size_t>(row)]));
  }
  window_->clear_panes();
  EXPECT_TRUE(by_name<app::StatusLine>("statusLine")->text().isEmpty());
}

TEST_F(MibPanelTest, StatusLineForTheLinesOfARealWalk) {
  testsupport::SnmpdOptions options;
  options.limited_view = true;
  testsupport::SnmpdAgent agent(options);
  edit(run::kAddress)->setText("127.0.0.1");
  edit(run::kPort)->setText(QString::number(agent.port()));
  edit(run::kCommunity)->setText("public");
  edit(run::kOid)->setText("1.3.6.1.2.1");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));

  auto* pane = window_->panes().pane(run::kSelectablePane);
  // -1 means not found, and is checked after the loop before either number is used as a row.
  int descr = -1;
  int oper = -1;
  for (int row = 0; row < pane->count(); ++row) {
    if (pane->line(row).startsWith("Oid = 1.3.6.1.2.1.1.1.0  Value = ")) descr = row;
    // Many interfaces can have such a line; the guard keeps the first, while sysDescr.0 has just
    // one instance and needs none.
    if (oper < 0 && pane->line(row).startsWith("Oid = 1.3.6.1.2.1.2.2.1.8.")) oper = row;
  }
  ASSERT_GE(descr, 0);
  ASSERT_GE(oper, 0);
  // The values as the MIB describes them, from the run's typed bindings.
  pane->setCurrentRow(descr, QItemSelectionModel::ClearAndSelect);
  // Unlike the same line put in as plain text in the test above, a line from a real run ends with
  // the value too.
  EXPECT_EQ(by_name<app::StatusLine>("statusLine")->text(), QString("SNMPv2-MIB::sysDescr.0 · OCTET STRING (DisplayString) · ") +
                                                testsupport::SnmpdAgent::kSysDescr);
  // snmpd's loopback interface is up: ifOperStatus.N = 1.
  const QString line = pane->line(oper);
  // Takes the last arc out of the line. In "Oid = 1.3.6.1.2.1.2.2.1.8.1  Value = 1" the OID starts
  // at 6, after "Oid = ", and the next space is at 27, so mid(6, 21) is the OID and its last
  // section is "1".
  const QString instance = line.mid(6, line.indexOf(' ', 6) - 6).section('.', -1);
  pane->setCurrentRow(oper, QItemSelectionModel::ClearAndSelect);
  const QString value = line.section("Value = ", 1);
  // The expected label follows the value printed in the line, so an interface that is down passes
  // as well: 1 gives up(1), 2 gives down(2), and another value is expected just as printed.
  EXPECT_EQ(by_name<app::StatusLine>("statusLine")->text(),
            "IF-MIB::ifOperStatus." + instance + " · INTEGER · " + (value == "1" ? "up(1)" : value == "2" ? "down(2)" : value));
  // Copies keep the numbers.
  window_->panes().copy_selection();
  // The clipboard gets the pane's own text with a line break after it; the names shown in the
  // status line must not find their way into a copy.
  EXPECT_EQ(QApplication::clipboard()->text(), line + "\n");
}

TEST_F(MibPanelTest, OpenAsTableIsOneSignalForTablesRowsAndColumns) {
  // The window connects the signal to its table opener: the item is there for a table.
  edit(run::kOid)->setText("1.3.6.1.2.1.2.2");
  EXPECT_TRUE(window_->menus().open_as_table->isEnabled());
  // Without an address, the table opener's walk is refused before anything is sent.

  std::vector<std::vector<std::uint32_t>> asked;
  // Collects the OIDs asked for, in order. The list is shared by the main menu and the panel's
  // context menu, hence the sizes 1 and then 2 further down.
  QObject::connect(window_.get(), &app::MainWindow::open_as_table_requested,
                   [&](std::vector<std::uint32_t> oid) { asked.push_back(std::move(oid)); });
  const struct {
    const char* typed;
    bool enabled;
  } cases[] = {
      {"1.3.6.1.2.1.2.2", true},        // a table
      {"ifEntry", true},                 // a row, by name
      {"IF-MIB::ifOperStatus.3", true},  // a column's instance: the column
      {"sysName.0", false},              // a scalar
      {"1.3.6.1.2.1.2", false},          // a plain node
      {"no-such-name", false},
  };
  for (const auto& c : cases) {
    // setText with the text already there signals no change, and the first case equals the text
    // set at the start of the test. Clearing first makes sure that the menu item is worked out
    // anew.
    edit(run::kOid)->clear();
    edit(run::kOid)->setText(c.typed);
    EXPECT_EQ(window_->menus().open_as_table->isEnabled(), c.enabled) << c.typed;
  }
  edit(run::kOid)->setText("IF-MIB::ifOperStatus.3");
  window_->menus().open_as_table->trigger();
  ASSERT_EQ(asked.size(), 1u);
  // The instance .3 is dropped: the request is for the column, ending in 8, not for one cell.
  EXPECT_EQ(asked[0], (std::vector<std::uint32_t>{1, 3, 6, 1, 2, 1, 2, 2, 1, 8}));

  // The panel's context menu on a row.
  app::MibPanel* panel = open_panel();
  const QPoint at = tree_point(panel, {1, 3, 6, 1, 2, 1, 2, 2, 1});
  // Emits what a right-click would, with the position in viewport coordinates. The menu is looked
  // up after the signal returns, so the panel must open it without blocking; a menu run with
  // exec() would hold the test here.
  emit panel->tree_view()->customContextMenuRequested(at);
  auto* menu = panel->findChild<QMenu*>("mibMenu");
  ASSERT_NE(menu, nullptr);
  QAction* open = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == "Open as Table") open = action;
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->isEnabled());
  open->trigger();
  menu->close();
  ASSERT_EQ(asked.size(), 2u);
  // The row's own OID is passed on, not that of the table above it. Finding the table is left to
  // whoever receives the signal.
  EXPECT_EQ(asked[1], (std::vector<std::uint32_t>{1, 3, 6, 1, 2, 1, 2, 2, 1}));
}

// Deletes a window while its load is still running. The load must outlive the window without
// touching it, and must not replace the current store afterwards.
TEST_F(MibPanelTest, ClosingTheWindowWhileModulesLoadNeitherHangsNorCrashes) {
  const auto before = mib::current();
  // A second window besides the fixture's, held by a plain pointer so that it can be deleted in
  // mid-load. Its constructor starts the load, which is why mib_loading() is true before it is
  // even shown.
  auto* window = new app::MainWindow(dialogs_);
  EXPECT_TRUE(window->mib_loading());
  window->show();
  window->close();
  delete window;
  // The load ends on its own thread; its result goes nowhere.
  ASSERT_TRUE(wait_for([] { return app::MibLoader::threads_running() == 0; }, 60000));
  // Lets the event loop run for a moment after the thread has ended, so that a result still queued
  // would be delivered and show up in the comparison. That compares the store's pointer, so a new
  // store with equal content would fail too.
  QTest::qWait(50);
  EXPECT_EQ(mib::current(), before);
}

// Loads files for real: the fixture's own store is not used.
using MibFilesTest = WindowTest;

TEST_F(MibFilesTest, ALoadedModuleAppearsInThePanelAndSurvivesARestart) {
  const QString file = mibs_dir() + "/BROWSER-TEST-MIB.txt";
  // The answer to the file dialog is set beforehand, as the menu action asks for it as soon as it
  // is triggered.
  dialogs_->mib_file = file;
  window_->menus().mib_tree->trigger();
  window_->menus().load_mib_file->trigger();
  // The action returns while the file is still being read, so the loading label must already be
  // there.
  EXPECT_TRUE(window_->mib_panel()->findChild<QLabel*>("mibLoading")->isVisible());
  ASSERT_TRUE(wait_for([this] { return !window_->mib_loading(); }));
  EXPECT_EQ(dialogs_->owners.back(), window_.get());

  // Used before and after the restart. It captures this and asks for the panel on each call,
  // because the window and its panel are replaced in between; a panel pointer kept from outside
  // would dangle.
  auto shows_the_module = [this] {
    app::MibPanel* panel = window_->mib_panel();
    panel->search_field()->setText("browserTestLampState");
    EXPECT_EQ(panel->details()->toPlainText(),
              "BROWSER-TEST-MIB::browserTestLampState\n"
              "OID: 1.3.6.1.4.1.99991.1.2.1.2\n"
              "Kind: column\n"
              "Syntax: INTEGER\n"
              "Named numbers: off(0), on(1), blinking(2)\n"
              "Access: read-only\n"
              "Status: current\n"
              "Description:\n"
              "Whether the lamp is lit.");
    // Names typed into the OID field resolve by it as well.
    EXPECT_EQ(mib::current()->format({1, 3, 6, 1, 4, 1, 99991, 1, 1, 0}), "BROWSER-TEST-MIB::browserTestGreeting.0");
  };
  shows_the_module();
  // The built-in modules stay known beside it.
  EXPECT_NE(window_->mib_tree()->store().find("IF-MIB::ifOperStatus"), nullptr);
  EXPECT_EQ(app::MibSources::remembered().files, QStringList{file});

  // A new window (a restart) loads it again from the settings.
  window_.reset();
  // The current store belongs to the process, not to the window. Without this reset, names left
  // over from the first load could make the check after the restart pass even if nothing was
  // loaded again.
  mib::set_current(nullptr);
  window_ = std::make_unique<app::MainWindow>(dialogs_);
  window_->show();
  ASSERT_TRUE(wait_for([this] { return !window_->mib_loading(); }));
  window_->menus().mib_tree->trigger();
  shows_the_module();
}

TEST_F(MibFilesTest, ABrokenModuleIsListedWithFileLineAndReason) {
  dialogs_->mib_folder = mibs_dir();
  window_->menus().load_mib_folder->trigger();
  ASSERT_TRUE(wait_for([this] { return !window_->mib_loading(); }));
  EXPECT_EQ(app::MibSources::remembered().folders, QStringList{mibs_dir()});
  window_->menus().mib_tree->trigger();
  QListWidget* problems = window_->mib_panel()->problems();
  EXPECT_TRUE(problems->isVisible());
  QStringList listed;
  for (int row = 0; row < problems->count(); ++row) listed << problems->item(row)->text();
  const QString broken = mibs_dir() + "/BROWSER-BROKEN-MIB.txt:";
  // Fatal when empty, because first() needs at least one element. The colon at the end of the
  // searched text ties the lines to this one file.
  ASSERT_FALSE(listed.filter(broken).isEmpty()) << listed.join('\n').toStdString();
  const QString first = listed.filter(broken).first();
  // file:line: reason
  EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(broken) + "[1-9][0-9]*: .+$").match(first).hasMatch())
      << first.toStdString();
  // The good module of the same folder loads all the same.
  EXPECT_NE(window_->mib_tree()->store().find("BROWSER-TEST-MIB::browserTestGreeting"), nullptr);
}

// Restarts the window with the given folders (and files) remembered.
void restart_with_folders(std::unique_ptr<app::MainWindow>& window, const std::shared_ptr<RecordingDialogs>& dialogs,
                          const QStringList& folders, const QStringList& files = {}) {
  // Writes the given lists to the settings, then replaces the fixture's window through the
  // reference. remember() must come before the new window is made, since its constructor starts
  // loading from the settings. The function does not wait: the caller has to wait for
  // mib_loading() to end before looking at results.
  app::MibSources sources;
  sources.folders = folders;
  sources.files = files;
  sources.remember();
  window.reset();
  mib::set_current(nullptr);
  window = std::make_unique<app::MainWindow>(dialogs);
  window->show();
}

QStringList problem_lines(app::MainWindow& window) {
  // The panel does not exist until it is first shown, so it is opened here before its list is
  // read.
  window.menus().mib_tree->setChecked(true);
  QListWidget* problems = window.mib_panel()->problems();
  QStringList listed;
  for (int row = 0; row < problems->count(); ++row) listed << problems->item(row)->text();
  return listed;
}

TEST_F(MibFilesTest, ACrashingTextInARememberedFolderCostsOnlyItselfAtStartUp) {
  const QString crashers = QStringLiteral(BROWSER_SOURCE_DIR "/tests/mib/data/crashers");
  // The folder with the crashing texts comes first, so the good module in the second folder is
  // read only if loading carries on after a crash.
  restart_with_folders(window_, dialogs_, {crashers, mibs_dir()});
  ASSERT_TRUE(wait_for([this] { return !window_->mib_loading(); }));
  EXPECT_TRUE(window_->isVisible());
  const QStringList listed = problem_lines(*window_);
  for (const char* file : {"/tc-cut-off.txt", "/tc-on-unimported-counter.txt"}) {
    // The complete line is compared: a crash is reported by file alone, without a line number. The
    // third text of the folder is checked only for being listed, whatever the reason given.
    EXPECT_TRUE(listed.contains(crashers + file + ": MIB parser failed (crash)")) << listed.join('\n').toStdString();
  }
  EXPECT_FALSE(listed.filter(crashers + "/cut-in-sequence.txt:").isEmpty());
  // The other modules of the folders, and the built-in ones, are known.
  EXPECT_NE(window_->mib_tree()->store().find("BROWSER-TEST-MIB::browserTestGreeting"), nullptr);
  EXPECT_EQ(mib::current()->format({1, 3, 6, 1, 4, 1, 99991, 1, 1, 0}), "BROWSER-TEST-MIB::browserTestGreeting.0");
  EXPECT_EQ(mib::current()->format({1, 3, 6, 1, 2, 1, 1, 5, 0}), "SNMPv2-MIB::sysName.0");
}

TEST_F(MibFilesTest, ARememberedFolderOrFileThatIsNoMibSourceIsListed) {
  const QString folder = test_home() + "/no-such-folder";
  const QString file = test_home() + "/no-such-file.txt";
  // A real file used in both lists: as a folder it is "not a folder", as a file it "holds no MIB
  // module". Together with the two missing paths that makes four different reasons.
  const QString readme = QStringLiteral(BROWSER_SOURCE_DIR "/README.md");
  restart_with_folders(window_, dialogs_, {folder, readme}, {file, readme});
  ASSERT_TRUE(wait_for([this] { return !window_->mib_loading(); }));
  const QStringList listed = problem_lines(*window_);
  for (const QString& line : {folder + ": no such folder", readme + ": not a folder", file + ": no such file",
                              readme + ": holds no MIB module"}) {
    EXPECT_TRUE(listed.contains(line)) << line.toStdString() << "\n" << listed.join('\n').toStdString();
  }
  // Failing sources must not cost the built-in modules, which still name sysName.
  EXPECT_EQ(mib::current()->format({1, 3, 6, 1, 2, 1, 1, 5, 0}), "SNMPv2-MIB::sysName.0");
}

QStringList item_texts(const QListWidget* list) {
  QStringList out;
  for (int row = 0; row < list->count(); ++row) out << list->item(row)->text();
  return out;
}

// Looks at the top rows only, so the warnings listed under a module are never taken for one. Rows
// hidden by the filter are found as well, and null means that the module is not listed.
QTreeWidgetItem* module_item(app::ModulesWindow* modules, const QString& name) {
  const QList<QTreeWidgetItem*> found = modules->modules()->findItems(name, Qt::MatchExactly, 0);
  return found.isEmpty() ? nullptr : found.first();
}

// net-snmp's own folder and a folder with a broken module, remembered: the
// module loaded with warnings is listed as loaded, the broken one apart; the
// folder with the broken one removed is forgotten, also after a restart.
TEST_F(MibFilesTest, TheModulesListTellsWarningsFromFailuresAndARemovedFolderIsForgotten) {
  // The test relies on net-snmp's MIB files being installed in this folder.
  const QString netsnmp = QStringLiteral("/usr/share/snmp/mibs");
  // The order matters further down, where row 0 of the sources is taken to be the folder with the
  // broken module.
  restart_with_folders(window_, dialogs_, {mibs_dir(), netsnmp});
  ASSERT_TRUE(wait_for([this] { return !window_->mib_loading(); }));
  window_->menus().mib_tree->setChecked(true);
  app::MibPanel* panel = window_->mib_panel();
  const QString broken = mibs_dir() + "/BROWSER-BROKEN-MIB.txt:";
  // The panel's foot: only what failed, and the count of all.
  QStringList failed = item_texts(panel->problems());
  EXPECT_FALSE(failed.filter(broken).isEmpty()) << failed.join('\n').toStdString();
  // A module that loaded with warnings does not belong in the panel's foot, which is kept for
  // failures; its warnings show up in the summary's count and in the modules window.
  EXPECT_TRUE(failed.filter("NET-SNMP-PASS-MIB").isEmpty()) << failed.join('\n').toStdString();
  EXPECT_TRUE(QRegularExpression("^[0-9]+ modules loaded, [0-9]+ warnings?, [0-9]+ failures?$")
                  .match(panel->modules_summary()->text())
                  .hasMatch())
      << panel->modules_summary()->text().toStdString();

  QTest::mouseClick(panel->modules_button(), Qt::LeftButton);
  auto* modules = window_->findChild<app::ModulesWindow*>("modulesWindow");
  ASSERT_NE(modules, nullptr);
  ASSERT_TRUE(wait_for([modules] { return modules->isVisible(); }, 5000));
  QTreeWidgetItem* pass = module_item(modules, "NET-SNMP-PASS-MIB");
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->text(1), netsnmp + "/NET-SNMP-PASS-MIB.txt");
  EXPECT_GT(pass->text(2).toInt(), 0);
  const QRegularExpressionMatch state = QRegularExpression("^loaded with ([0-9]+) warnings?$").match(pass->text(3));
  ASSERT_TRUE(state.hasMatch()) << pass->text(3).toStdString();
  // The number in the state text and the child rows must agree: "loaded with 3 warnings" needs
  // exactly three children.
  ASSERT_EQ(pass->childCount(), state.captured(1).toInt());
  // Under the module's row, whose file is beside its name: the line, not the path again.
  EXPECT_TRUE(QRegularExpression("^line [0-9]+: ").match(pass->child(0)->text(0)).hasMatch())
      << pass->child(0)->text(0).toStdString();
  EXPECT_FALSE(pass->child(0)->text(0).contains("NET-SNMP-PASS-MIB.txt"));
  const struct {
    const char* name;
    QString from;
    const char* state;
  } cases[] = {
      {"BROWSER-TEST-MIB", mibs_dir() + "/BROWSER-TEST-MIB.txt", "loaded"},
      {"NET-SNMP-MIB", netsnmp + "/NET-SNMP-MIB.txt", "loaded"},
      {"IF-MIB", "built in", "loaded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTreeWidgetItem* item = module_item(modules, c.name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(1), c.from);
    EXPECT_EQ(item->text(3), c.state);
  }
  // Read in part: loaded, and also a failure (objects of it are missing).
  QTreeWidgetItem* cut = module_item(modules, "BROWSER-BROKEN-MIB");
  ASSERT_NE(cut, nullptr);
  EXPECT_TRUE(cut->text(3).startsWith("loaded in part")) << cut->text(3).toStdString();
  ASSERT_GT(cut->childCount(), 0);
  // As with the warnings, the row's children leave out the path that the row already shows, while
  // the separate list of failures below carries it in full.
  EXPECT_FALSE(cut->child(0)->text(0).contains(broken)) << cut->child(0)->text(0).toStdString();
  EXPECT_FALSE(item_texts(modules->failures()).filter(broken).isEmpty());
  // The filter keeps the modules whose name or file holds the text.
  QTest::keyClicks(modules->filter(), "pass-mib");
  // The typed text is lower case, so the filter ignores case. It hides rows instead of removing
  // them, which is why pass can still be used and IF-MIB is still found.
  EXPECT_FALSE(pass->isHidden());
  EXPECT_TRUE(module_item(modules, "IF-MIB")->isHidden());
  modules->filter()->clear();

  // Remove the folder with the broken module: loaded again without it.
  const QStringList sources = item_texts(modules->sources());
  EXPECT_EQ(sources, QStringList({"Folder: " + mibs_dir(), "Folder: " + netsnmp}));
  // Nothing is selected yet, so there is nothing to remove; choosing a row enables the button.
  EXPECT_FALSE(modules->remove_button()->isEnabled());
  modules->sources()->setCurrentRow(0);
  ASSERT_TRUE(modules->remove_button()->isEnabled());
  QTest::mouseClick(modules->remove_button(), Qt::LeftButton);
  // Checked before the wait: the folder is forgotten at once, not when the new load has ended.
  EXPECT_EQ(app::MibSources::remembered().folders, QStringList{netsnmp});
  ASSERT_TRUE(wait_for([this] { return !window_->mib_loading(); }));
  EXPECT_EQ(item_texts(modules->sources()), QStringList{"Folder: " + netsnmp});
  EXPECT_TRUE(item_texts(modules->failures()).filter(broken).isEmpty());
  // After the reload the rows are looked up by name again. The items held in pass and cut may have
  // been replaced and must not be used from here on.
  EXPECT_EQ(module_item(modules, "BROWSER-TEST-MIB"), nullptr);
  EXPECT_EQ(module_item(modules, "BROWSER-BROKEN-MIB"), nullptr);
  EXPECT_NE(module_item(modules, "NET-SNMP-PASS-MIB"), nullptr);
  EXPECT_TRUE(item_texts(panel->problems()).filter(broken).isEmpty());

  // A restart: the folder stays forgotten.
  window_.reset();
  mib::set_current(nullptr);
  window_ = std::make_unique<app::MainWindow>(dialogs_);
  window_->show();
  ASSERT_TRUE(wait_for([this] { return !window_->mib_loading(); }));
  // Asks the new window what it loads from, which shows that the removal reached the settings and
  // not just the old window.
  EXPECT_EQ(window_->mibs().sources().folders, QStringList{netsnmp});
  EXPECT_TRUE(problem_lines(*window_).filter(broken).isEmpty());
  EXPECT_EQ(window_->mib_tree()->store().find("BROWSER-TEST-MIB::browserTestGreeting"), nullptr);
  // MIB > Modules… shows the same window.
  QAction* action = window_->findChild<QAction*>("mibModulesAction");
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(window_->menus().mib->actions().contains(action));
  action->trigger();
  // Looked up in the new window; the pointer in modules belonged to the one that was destroyed.
  auto* again = window_->findChild<app::ModulesWindow*>("modulesWindow");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->isVisible());
  EXPECT_NE(module_item(again, "NET-SNMP-PASS-MIB"), nullptr);
}

// What the worker below was last asked for. It is global because a plain function has nowhere else
// to leave it; the test reads it once the run is over.
std::string g_worker_oid;

// Takes the place of a real request: it notes the OID, writes one line and ends the run. Without
// the call to finish_run the window would not become idle again and the test would time out.
void oid_worker(std::string, std::string, std::string, std::string, std::string oid, ops::AppendOutput append_output,
                ops::FinishRun finish_run, std::u16string) {
  g_worker_oid = oid;
  append_output(u"done");
  finish_run(u"");
}

TEST_F(MibFilesTest, ATypedBuiltInNameWorksWhileTheFilesStillLoad) {
  // A reader that takes its time: the files load for three seconds.
  const std::string dir = test_home().toStdString() + "/slow-reader";
  // The module gets a folder of its own, so that the script, one level higher, is not read as a
  // MIB file. Overwriting allows for a copy left by an earlier run, which would otherwise make
  // copy_file throw.
  std::filesystem::create_directories(dir + "/mibs");
  std::filesystem::copy_file(mibs_dir().toStdString() + "/BROWSER-TEST-MIB.txt", dir + "/mibs/BROWSER-TEST-MIB.txt",
                             std::filesystem::copy_options::overwrite_existing);
  // The real reader's path is needed twice: inside the script, which hands over to it, and to
  // restore the variable afterwards. It must therefore be set before the test starts.
  const QByteArray reader = qgetenv("SNMP_BROWSER_MIB_READER");
  {
    // The stream lives in its own block so that the script is written out and closed before it is
    // run; a file still open for writing may be refused for execution.
    std::ofstream script(dir + "/reader.sh");
    // exec puts the real reader in the shell's place after the pause, so it gets the same input
    // and output and its exit status is the one seen.
    script << "#!/bin/sh\nsleep 3\nexec '" << reader.toStdString() << "'\n";
  }
  std::filesystem::permissions(dir + "/reader.sh", std::filesystem::perms::owner_all);
  // Must be set before the restart, because the new window starts its load while it is being
  // constructed. Restoring it right after the restart counts on that load having taken up the slow
  // reader by then.
  qputenv("SNMP_BROWSER_MIB_READER", QByteArray::fromStdString(dir + "/reader.sh"));
  restart_with_folders(window_, dialogs_, {QString::fromStdString(dir + "/mibs")});
  qputenv("SNMP_BROWSER_MIB_READER", reader);

  run::WorkerTable table = run::default_worker_table();
  // The four request types share the worker, so the test does not depend on which one the window
  // has selected.
  table.get = table.get_next = table.get_bulk = table.walk = oid_worker;
  window_->run_control().set_worker_table_for_testing(table);
  edit(run::kAddress)->setText(QStringLiteral("127.0.0.1"));
  edit(run::kCommunity)->setText(QStringLiteral("public"));
  edit(run::kOid)->setText(QStringLiteral("sysName.0"));
  // The restart emptied the current store, so this waits for the built-in names, which must arrive
  // without waiting for the files.
  ASSERT_TRUE(wait_for([] { return mib::current()->find("sysName") != nullptr; }));
  // Read before the run and judged after it, since the three seconds may be over by the time the
  // run has ended. If it is false, the test has not shown what it is meant to.
  const bool loading = window_->mib_loading();
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return idle(); }));
  // Put back before the checks that follow, so that the test's own worker does not stay in use.
  window_->run_control().reset_worker_table_for_testing();
  EXPECT_TRUE(loading) << "the files were read before the name was typed";
  EXPECT_TRUE(dialogs_->warnings.empty()) << dialogs_->warnings.front().toStdString();
  // The name was resolved before the worker was called: sysName is 1.3.6.1.2.1.1.5, and the typed
  // .0 is kept at the end.
  EXPECT_EQ(g_worker_oid, "1.3.6.1.2.1.1.5.0");

  // The files' names join when their load ends.
  ASSERT_TRUE(wait_for([this] { return !window_->mib_loading(); }));
  EXPECT_EQ(mib::current()->format({1, 3, 6, 1, 4, 1, 99991, 1, 1, 0}), "BROWSER-TEST-MIB::browserTestGreeting.0");
}

}  // namespace
}  // namespace apptest
