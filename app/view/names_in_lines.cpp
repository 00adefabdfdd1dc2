// View > Names in Lines in the main window: the run options it puts names
// into, and the panes drawing their lines in the other form when it is
// switched, at once, also while a run goes on. The lines in names form are
// run control's (RunControl::kept_row_named, read_kept): the same forms as
// the command line's --names.
#include <QAction>
#include <QCheckBox>

#include "find/find_bar.h"
#include "form/request_form.h"
#include "main_window.h"
#include "panes/output_panes.h"
#include "panes/result_pane.h"
#include "settings.h"
#include "walk/fast_walk_box.h"

namespace app {

run::RunOptions MainWindow::run_options() const {
  run::RunOptions options;
  options.subtree_only = form_->subtree_only();
  fast_walk_->apply(options);
  if (names_in_lines()) options.names = mib_tree()->store_ptr();
  options.names_form.units = units_in_values();
  options.heading = run_heading_.toStdU16String();
  options.retries = run_retries_;
  return options;
}

bool MainWindow::names_in_lines() const { return menus_.names_in_lines && menus_.names_in_lines->isChecked(); }

bool MainWindow::units_in_values() const { return menus_.units_in_values && menus_.units_in_values->isChecked(); }

PaneForm MainWindow::pane_form() const {
  PaneForm form;
  if (names_in_lines()) form.names = mib_tree()->store_ptr();
  form.form.units = units_in_values();
  return form;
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
  panes_->form_changed();
  find_bar_->refresh();
  update_status_line();
}

}  // namespace app
