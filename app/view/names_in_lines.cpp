// View > Names in Lines in the main window: the run options it puts names
// into, and the panes drawing their lines in the other form when it is
// switched, at once, also while a run goes on. The lines in names form are
// run control's (RunControl::all_lines_named, kept_row_named): the same forms
// as the command line's --names.
#include <QAction>
#include <QCheckBox>
#include <optional>
#include <utility>

#include "find/find_bar.h"
#include "main_window.h"
#include "panes/result_pane.h"
#include "settings.h"
#include "walk/fast_walk_box.h"

namespace app {

run::RunOptions MainWindow::run_options() const {
  run::RunOptions options;
  options.subtree_only = subtree_only_->isChecked();
  fast_walk_->apply(options);
  if (names_in_lines()) options.names = mib_tree_->store_ptr();
  options.names_form.units = units_in_values();
  options.heading = run_heading_.toStdU16String();
  options.retries = run_retries_;
  return options;
}

bool MainWindow::names_in_lines() const { return menus_.names_in_lines && menus_.names_in_lines->isChecked(); }

bool MainWindow::units_in_values() const { return menus_.units_in_values && menus_.units_in_values->isChecked(); }

void MainWindow::set_units_in_values(bool on) {
  if (menus_.units_in_values && menus_.units_in_values->isChecked() != on) {
    menus_.units_in_values->setChecked(on);  // comes back here through toggled
    return;
  }
  Settings::set_units_in_values(on);
  if (names_in_lines()) show_lines_again();
}

void MainWindow::set_names_in_lines(bool on) {
  if (menus_.names_in_lines && menus_.names_in_lines->isChecked() != on) {
    menus_.names_in_lines->setChecked(on);  // comes back here through toggled
    return;
  }
  Settings::set_names_in_lines(on);
  show_lines_again();
}

void MainWindow::show_lines_again() {
  // Nothing is rewritten: the panes draw their rows in the new form from now
  // on. The operator's place stays on the same line.
  flush_panes();
  const auto place = [](ResultPane* pane) {
    return std::pair(pane->lines()->kept_line_of(pane->currentRow()), pane->lines()->kept_line_of(pane->indexAt(QPoint(0, 0)).row()));
  };
  const auto [current, top] = place(selectable_pane_);
  const std::optional<std::size_t> running = running_pane_->lines()->kept_line_of(running_pane_->currentRow());
  for (ResultPane* pane : {selectable_pane_, running_pane_}) pane->lines()->form_changed();
  if (current) {
    const int row = selectable_pane_->lines()->row_of_kept(*current);
    if (row >= 0) selectable_pane_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  }
  if (top) {
    const int row = selectable_pane_->lines()->row_of_kept(*top);
    if (row >= 0) selectable_pane_->scroll_to_row(row, QAbstractItemView::PositionAtTop);
  }
  if (running) {
    const int row = running_pane_->lines()->row_of_kept(*running);
    if (row >= 0) {
      running_pane_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
      running_pane_->scroll_to_row(row);
    }
  }
  find_bar_->refresh();
  update_status_line();
}

}  // namespace app
