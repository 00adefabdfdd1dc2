// Run control: Start, Stop, and the two callbacks through which a worker's
// text reaches the window.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mib/store.h"
#include "names/binding.h"
#include "ops/outcome.h"
#include "ops/worker.h"
#include "snmp/vb.h"
#include "run/table.h"
#include "run/window_ops.h"

namespace run {

// The one main window that run control drives; set once at start-up, before
// any worker exists. nullptr until then.
void set_main_window(WindowOps* window);
WindowOps* main_window();
// Hands over a window that is going away: no run reaches it from now on (it
// stops being the main window if it was), and it is deleted once no worker
// thread can still hold it, at once when none is running.
void retire_main_window(std::unique_ptr<WindowOps> window);

// What a front end asks of its runs. The window pauses 100 ms before the
// worker starts and keeps every line for Save to File; a terminal has no
// window to settle and no Save, so it needs neither, and its memory then does
// not grow with the number of lines a run prints.
struct RunOptions {
  bool pause_before_worker = true;
  bool keep_lines = true;
  // Set: the panes show every binding in names form (names::binding_line), one
  // line each, while the kept lines (all_lines, Save) stay numeric.
  std::shared_ptr<const mib::Store> names;
  // The same with a store still being read (names unset): the first block
  // shown waits for it.
  std::shared_future<std::shared_ptr<const mib::Store>> names_later;
  // What the names form adds (the objects' UNITS).
  names::Form names_form;
  // A Walk ends at the first OID past its start OID's subtree
  // (ops/walk_options.h). A table run ignores it: it ends past its table.
  bool subtree_only = false;
  // Set: the request type this run sends instead of the window's Request Type
  // (which is left as it is): "Get", "GetNext", "GetBulk" or "Walk".
  std::optional<std::u16string> request_type;
  // Not empty: a line shown and kept before the run's own lines, which says
  // whom the fields stand for (the window's saved device).
  std::u16string heading;
};

// On the window's thread, when Start / Stop is clicked. start_run() is
// start_run(RunOptions{}). Stop also ends the wait of a request in progress
// at once: its worker writes "Stopped before the answer came." (a Walk ends
// as after a stop between its blocks).
void start_run();
void start_run(const RunOptions& options);
void request_stop();

// Start for a table: a Walk of the shape's node with the window's other
// settings (the OID field and the request type are not read), through the
// same states, panes and lines as any Walk. The walk ends once it has read
// past the table. When the worker finishes, on_finished gets the table built
// from the walk's bindings, on the window's thread, just before the window
// returns to idle. A refused Start calls nothing.
void start_table_run(TableShape shape, std::function<void(Table table)> on_finished,
                      const RunOptions& options = RunOptions{});

// A look at the typed bindings of every Walk (table walks included) beside
// its lines, for a front end that keeps them (to save the walk as a
// snapshot). `started` runs on the window's thread when a Walk is accepted,
// before its worker exists; `bindings` runs on the worker's thread with each
// answer's bindings that became binding lines. Set it while no run is active.
struct WalkRecorder {
  std::function<void()> started;
  std::function<void(const std::vector<snmp::Vb>& bindings)> bindings;
};
void set_walk_recorder(WalkRecorder recorder);

// The callbacks handed to every worker (they run on the worker's thread).
bool append_output(std::u16string block);
void finish_run(std::u16string text);

// Every line kept since the latest run's worker was started (none when that
// run did not keep its lines). Read only while no run is active (Save to File).
std::vector<std::u16string> all_lines();
// The lines of the latest append_output call of a run that keeps its lines.
std::vector<std::u16string> block_lines();

// The kept lines of the latest run (as all_lines) with every binding in names
// form: the line or lines of each binding become one names::binding_line, UTF-16;
// every other line as kept. Read only while no run is active.
std::vector<std::u16string> all_lines_named(const mib::Store& store, names::Form form = {});

// The binding that kept line `line` (an index into all_lines) begins, if it
// begins one; nothing for any other line, also for the further lines of a value
// that spans several.
std::optional<snmp::Vb> line_binding(std::size_t line);
// The same when kept line `line` is exactly `text` (what a pane row shows), so a
// row of other lines never gets another line's binding.
std::optional<snmp::Vb> line_binding(std::size_t line, std::u16string_view text);

// The binding shown by row `row` of the kept lines in names form (as
// all_lines_named gives them), if that row begins one.
std::optional<snmp::Vb> named_line_binding(std::size_t row);

// The process-wide stop flag.
bool stop_requested();
void clear_stop_requested();

// True from an accepted Start until that run's finish_run.
bool run_active();

// How the latest run ended: what its worker decided (ops/outcome.h), known
// before the window returns to idle; failed for a run whose worker decided
// nothing, could not start or ended with an internal error.
ops::RunOutcome last_run_outcome();

}  // namespace run
