#include "set_menu.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "main_window.h"
#include "mib/mib_panel.h"
#include "mib/mib_text.h"
#include "notify/tools_menu.h"
#include "panes/output_panes.h"
#include "panes/result_pane.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "set_dialog.h"

namespace app {
namespace {

const QString kSetItem = QStringLiteral("Set...");

QString qt(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

SetMenu::SetMenu(MainWindow* window) : QObject(window), window_(window) {
  QMenu* tools = tools_menu(window->menu_bar());
  set_action_ = tools->addAction(kSetItem);
  set_action_->setObjectName(QStringLiteral("setAction"));
  connect(set_action_, &QAction::triggered, this, [this] {
    // The object the OID field names, if any.
    open_set(static_cast<QLineEdit*>(window_->control(run::kOid))->text().trimmed());
  });
  // No Set while a request runs: one run at a time.
  connect(tools, &QMenu::aboutToShow, this, [this] { set_action_->setEnabled(!window_->run_control().run_active()); });
  connect(window, &MainWindow::pane_menu_opening, this, &SetMenu::add_to_pane_menu);
  connect(window, &MainWindow::mib_panel_made, this, [this](MibPanel* panel) {
    connect(panel, &MibPanel::menu_opening, this, [this, panel](QMenu* menu) { add_to_mib_menu(panel, menu); });
  });
}

SetDialog* SetMenu::open_set(const QString& object) {
  if (window_->run_control().run_active()) return nullptr;
  auto* dialog = new SetDialog(window_, object);
  dialog->open();
  return dialog;
}

void SetMenu::add_to_pane_menu(QMenu* menu) {
  const ResultPane* pane = window_->panes().pane(run::kSelectablePane);
  const int row = pane->currentRow();
  // A line in names form is read by its name.
  const std::shared_ptr<const mib::Store> store = mib::current();
  const std::optional<mib::Arcs> oid = row >= 0 ? line_oid(pane->line(row), store.get()) : std::nullopt;
  if (!oid) return;
  QAction* set = menu->addAction(kSetItem);
  set->setObjectName(QStringLiteral("setLineAction"));
  set->setEnabled(!window_->run_control().run_active());
  const QString object = qt(mib::dotted(*oid));
  connect(set, &QAction::triggered, this, [this, object] { open_set(object); });
}

void SetMenu::add_to_mib_menu(const MibPanel* panel, QMenu* menu) {
  const mib::Node* node = panel->current_node();
  // Only objects hold values: a scalar (its instance .0) or a column (the
  // operator adds the row's index, unless a search named the instance).
  if (node == nullptr || (node->kind != mib::Kind::scalar && node->kind != mib::Kind::column)) return;
  QAction* set = menu->addAction(kSetItem);
  set->setObjectName(QStringLiteral("setMibAction"));
  set->setEnabled(!window_->run_control().run_active());
  QString object = qt(node->module + "::" + node->name);
  if (panel->current_oid() != node->oid)
    object = qt(panel->tree()->store().format(panel->current_oid()));  // an instance the search named
  else if (node->kind == mib::Kind::scalar)
    object += QStringLiteral(".0");
  connect(set, &QAction::triggered, this, [this, object] { open_set(object); });
}

}  // namespace app
