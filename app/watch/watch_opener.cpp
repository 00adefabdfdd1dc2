/*
 * Opens watch windows for objects picked in three places: the selected lines of the output pane,
 * the node in the MIB panel and the selected cells of a table window. The constructor hooks into
 * the main window's signals, and each place gets a "Watch" action that turns its selection into a
 * list of watched objects. These lists meet in open(), which checks the window's device fields
 * before it makes the window.
 */
#include "watch_opener.h"

#include <set>

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>

#include "dialogs.h"
#include "main_window.h"
#include "panes/output_panes.h"
#include "mib/mib_panel.h"
#include "panes/result_pane.h"
#include "run/controls.h"
#include "run/settings.h"
#include "run/window_ops.h"
#include "table/table_opener.h"
#include "table/table_window.h"
#include "watch_window.h"
#include "window_fields.h"
#include "window_place.h"

namespace app {

namespace {

// A watch takes at most this many objects at once.
constexpr std::size_t kMostObjects = 1000;

// One text for the item in the three places.
const QString kWatchItem = QStringLiteral("Watch");

}  // namespace

// Takes the text between "Oid = " and the next two spaces: in "Oid = ifInOctets.3  ..." the name
// starts at 6 and ends at 18. Lines of another form and names the store cannot resolve are
// skipped. The result keeps the order of the lines, with repeats left out.
std::vector<mib::Arcs> binding_oids(const QStringList& lines, const mib::Store& store) {
  static const QString kStart = QStringLiteral("Oid = ");
  std::vector<mib::Arcs> out;
  std::set<mib::Arcs> seen;
  for (const QString& line : lines) {
    if (!line.startsWith(kStart)) continue;
    const qsizetype end = line.indexOf(QStringLiteral("  "), kStart.size());
    if (end < 0) continue;
    const auto oid = store.resolve(line.mid(kStart.size(), end - kStart.size()).toStdString());
    if (oid && seen.insert(*oid).second) out.push_back(*oid);
  }
  return out;
}

// A scalar is watched at its one instance, so 1.3.6.1.2.1.1.3 becomes 1.3.6.1.2.1.1.3.0. A column
// keeps its own OID and is flagged as a column. Other nodes, and null, give nothing.
std::optional<watch::Watched> watched_node(const mib::Node* node) {
  if (!node) return std::nullopt;
  if (node->kind == mib::Kind::scalar) {
    mib::Arcs instance = node->oid;
    instance.push_back(0);
    return watch::Watched{snmp::Oid(std::move(instance)), false};
  }
  if (node->kind == mib::Kind::column) return watch::Watched{snmp::Oid(node->oid), true};
  return std::nullopt;
}

WatchOpener::WatchOpener(MainWindow* window, std::shared_ptr<Dialogs> dialogs)
    : QObject(window), window_(window), dialogs_(std::move(dialogs)) {
  setObjectName(QStringLiteral("watchOpener"));
  connect(window, &MainWindow::pane_menu_opening, this, &WatchOpener::add_to_pane_menu);
  // A panel's menu can be connected only once the panel exists, so this waits for the window to
  // report it.
  connect(window, &MainWindow::mib_panel_made, this, [this](MibPanel* panel) {
    connect(panel, &MibPanel::menu_opening, this, [this, panel](QMenu* menu) { add_to_mib_menu(panel, menu); });
  });
  connect(window->table_opener(), &TableOpener::table_opened, this, &WatchOpener::add_to_table_window);
}

// Returns null when there is nothing to watch, when there are too many objects or when the fields
// are refused; the last two are told to the user.
WatchWindow* WatchOpener::open(std::vector<watch::Watched> objects) {
  if (objects.empty()) return nullptr;
  if (objects.size() > kMostObjects) {
    dialogs_->warn(window_, QStringLiteral("Watch takes at most %1 objects at once.").arg(kMostObjects));
    return nullptr;
  }
  // The device's settings, checked as for a Get of the first object.
  WindowFields fields(window_);
  run::RequestSettings settings = run::read_request_settings(fields);
  // The request type and OID are replaced before the check, so what the window's own fields hold
  // for these does not decide whether a watch can start.
  settings.request_type = u"Get";
  settings.retries = window_->run_options().retries.value_or(settings.retries);
  settings.oid = QString::fromStdString(objects.front().oid.get_printable()).toStdU16String();
  const bool ok = run::is_v2c(settings) ? run::validate_v2c(settings, run::warn_in(fields)) : run::validate_v3(settings, run::warn_in(fields));
  // Warnings are shown even when the check passes; only `ok` decides whether to go on.
  for (const QString& warning : fields.warnings) dialogs_->warn(window_, warning);
  if (!ok) return nullptr;
  WatchSetup setup;
  setup.target = watch::target_of(run::device_of(settings));
  // The list is moved away here, so the first object's OID had to be read before.
  setup.objects = std::move(objects);
  auto* watch_window = new WatchWindow(std::move(setup), dialogs_, window_);
  show_over(watch_window, window_);
  emit watch_opened(watch_window);
  return watch_window;
}

void WatchOpener::add_to_pane_menu(QMenu* menu) {
  QStringList lines;
  // The objects of the selected lines; of a selection of a whole walk, its first lines' (a
  // watch of more objects than that could not be read).
  constexpr int kMostLines = 10000;
  window_->panes().pane(run::kSelectablePane)->read_selected([&lines](std::size_t, std::u16string_view text) {
    lines << QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    // False ends the reading, here once the 10000th line is in.
    return lines.size() < kMostLines;
  });
  std::vector<mib::Arcs> oids = binding_oids(lines, *mib::current());
  QAction* action = menu->addAction(kWatchItem);
  action->setObjectName(QStringLiteral("watchLines"));
  // The item is there even without an object to watch, but greyed out.
  action->setEnabled(!oids.empty());
  // The list is captured by value, as the action fires after this method's locals are gone.
  connect(action, &QAction::triggered, this, [this, oids] {
    std::vector<watch::Watched> objects;
    for (const mib::Arcs& oid : oids) objects.push_back({snmp::Oid(oid), false});
    open(std::move(objects));
  });
}

void WatchOpener::add_to_mib_menu(MibPanel* panel, QMenu* menu) {
  // An instance the search named ("ifInOctets.3") is watched as it is.
  const mib::Node* node = panel->current_node();
  // The panel's OID differs from the node's when an instance is named. ifInOctets.3 is then
  // watched alone, while plain ifInOctets goes through watched_node() as a column.
  const bool instance = node != nullptr && panel->current_oid() != node->oid &&
                        (node->kind == mib::Kind::scalar || node->kind == mib::Kind::column);
  const std::optional<watch::Watched> watched =
      instance ? std::optional(watch::Watched{snmp::Oid(panel->current_oid()), false}) : watched_node(node);
  QAction* action = menu->addAction(kWatchItem);
  action->setObjectName(QStringLiteral("watchNode"));
  action->setEnabled(watched.has_value());
  connect(action, &QAction::triggered, this, [this, watched] {
    if (watched) open({*watched});
  });
}

void WatchOpener::add_to_table_window(TableWindow* table) {
  QTableView* view = table->view();
  auto* action = new QAction(kWatchItem, view);
  action->setObjectName(QStringLiteral("watchCells"));
  view->addAction(action);
  connect(action, &QAction::triggered, this, [this, table] {
    // The table is read when the action fires, so the objects are those it holds at that time.
    const table::Table& t = table->model()->table();
    // The columns' arcs and the rows' index follow the entry's OID.
    if (t.entry_oid.empty()) return;
    // The selected cells (a selected column: each of its rows), in the view's order.
    QModelIndexList cells = table->view()->selectionModel()->selectedIndexes();
    // With no selection, the current cell stands in for it.
    if (cells.isEmpty() && table->view()->currentIndex().isValid()) cells << table->view()->currentIndex();
    // Qt gives selected indexes in no set order; sorted, they run down one column before the next.
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
      return a.column() != b.column() ? a.column() < b.column() : a.row() < b.row();
    });
    std::vector<watch::Watched> objects;
    for (const QModelIndex& cell : cells) {
      // The view's rows are the proxy's, while t.rows follows the source model, so the cell is
      // mapped back first.
      const QModelIndex source = table->proxy()->mapToSource(cell);
      if (source.column() < 1) continue;  // the index column
      mib::Arcs oid = t.entry_oid;
      // View column 0 is the index, hence the minus 1. The OID is entry, column arc, row index:
      // 1.3.6.1.2.1.2.2.1 with arc 10 and index 3 gives 1.3.6.1.2.1.2.2.1.10.3.
      oid.push_back(t.columns[static_cast<std::size_t>(source.column() - 1)].arc);
      const mib::Arcs& index = t.rows[static_cast<std::size_t>(source.row())].index;
      oid.insert(oid.end(), index.begin(), index.end());
      objects.push_back({snmp::Oid(std::move(oid)), false});
    }
    // If only index cells were selected, the list is empty and open() does nothing.
    open(std::move(objects));
  });
}

}  // namespace app
