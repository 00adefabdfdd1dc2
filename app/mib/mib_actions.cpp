/*
 * Adds items to two context menus as they open, and turns a choice into a request to the device or
 * a selection in the MIB tree. Each item keeps the OID or the line that was current when its menu
 * opened, so a later change of selection does not alter what it does. Names are resolved in the
 * store of the tree the window holds at that moment.
 */
#include "mib/mib_actions.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include "main_window.h"
#include "panes/output_panes.h"
#include "mib/mib_panel.h"
#include "mib/mib_text.h"
#include "panes/result_pane.h"
#include "run/controls.h"
#include "run/run_control.h"

namespace app {

MibActions::MibActions(MainWindow* window) : QObject(window), window_(window) {
  setObjectName(QStringLiteral("mibActions"));
  // The panel is made when first shown, so this object has to exist before that, or the panel's
  // menu goes without these items.
  connect(window, &MainWindow::mib_panel_made, this, [this](MibPanel* panel) {
    connect(panel, &MibPanel::menu_opening, this, [this, panel](QMenu* menu) { add_to_mib_menu(panel, menu); });
  });
  connect(window, &MainWindow::pane_menu_opening, this, &MibActions::add_to_pane_menu);
}

void MibActions::request(const QString& request_type, const QString& oid) {
  // Checked here too, although the items are greyed at opening: a run may have begun while the
  // menu stood open, and the OID field must then stay untouched.
  if (window_->run_control().run_active() || oid.isEmpty()) return;
  static_cast<QLineEdit*>(window_->control(run::kOid))->setText(oid);
  // The form's Request Type stays as the operator left it; a walk of an
  // object reads its subtree, whatever Subtree only says.
  run::RunOptions options = window_->run_options();
  options.request_type = request_type.toStdU16String();
  if (request_type == QStringLiteral("Walk")) options.subtree_only = true;
  window_->start_request(options);
}

bool MibActions::show_in_tree(const QString& line) {
  const std::shared_ptr<const MibTree>& tree = window_->mib_tree();
  const std::optional<mib::Arcs> oid = line_oid(line, &tree->store());
  // Looked up before the panel is opened, so a line that names nothing known leaves the window as
  // it was.
  if (!oid || tree->store().lookup(*oid).node == nullptr) return false;
  window_->set_mib_panel_visible(true);
  return window_->mib_panel() != nullptr && window_->mib_panel()->reveal(*oid);
}

void MibActions::add_to_mib_menu(MibPanel* panel, QMenu* menu) {
  const QString oid = panel->current_request_oid();
  // At the top of the menu: what is sent to the device first.
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
  for (const auto& [text, name] : {std::pair{"Get", "mibGetAction"}, std::pair{"GetNext", "mibGetNextAction"},
                                   std::pair{"Walk", "mibWalkAction"}}) {
    auto* action = new QAction(QString::fromLatin1(text), menu);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(!oid.isEmpty() && !window_->run_control().run_active());
    // The item's text doubles as the request type, so rewording an item changes what is requested.
    connect(action, &QAction::triggered, this, [this, type = QString::fromLatin1(text), oid] { request(type, oid); });
    // Each goes in before the same old first item, which keeps the order Get, GetNext, Walk. In an
    // empty menu first is null and insertAction appends.
    menu->insertAction(first, action);
  }
  if (first != nullptr) menu->insertSeparator(first);
}

void MibActions::add_to_pane_menu(QMenu* menu) {
  const ResultPane* pane = window_->panes().pane(run::kSelectablePane);
  const QString line = pane->line(pane->currentRow());
  const std::optional<mib::Arcs> oid = line_oid(line, &window_->mib_tree()->store());
  QAction* action = menu->addAction(QStringLiteral("Show in MIB Tree"));
  action->setObjectName(QStringLiteral("showInMibTree"));
  action->setEnabled(oid && window_->mib_tree()->store().lookup(*oid).node != nullptr);
  // Keeps the line, not its OID: show_in_tree resolves it anew in the tree held at the click.
  connect(action, &QAction::triggered, this, [this, line] { show_in_tree(line); });
}

}  // namespace app
