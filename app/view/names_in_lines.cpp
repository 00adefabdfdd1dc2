// View > Names in Lines in the main window: the run options it puts names
// into, and the lines shown rewritten when it is switched. The lines in names
// form are run control's (RunControl::all_lines_named): the same forms as the
// command line's --names.
#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QScrollBar>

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

std::vector<std::u16string> MainWindow::shown_lines() const {
  return names_in_lines() ? control_->all_lines_named(mib_tree_->store(), {.units = units_in_values()}) : control_->all_lines();
}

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
  // A run's lines keep the form it started with; cleared panes stay clear.
  if (control_->run_active()) return;
  flush_panes();
  if (selectable_pane_->count() == 0) return;
  QStringList lines;
  for (const std::u16string& line : shown_lines()) lines << QString::fromStdU16String(line);
  // The operator's place in the lines stays: the same row, the same scroll.
  const int current = selectable_pane_->currentRow();
  const int scrolled = selectable_pane_->verticalScrollBar()->value();
  for (ResultPane* pane : {selectable_pane_, running_pane_}) {
    pane->clear_lines();
    pane->append_lines(lines);
  }
  if (current >= 0 && current < selectable_pane_->count()) {
    selectable_pane_->setCurrentRow(current, QItemSelectionModel::ClearAndSelect);
  }
  selectable_pane_->verticalScrollBar()->setValue(scrolled);
  find_bar_->refresh();
  update_status_line();
}

}  // namespace app
