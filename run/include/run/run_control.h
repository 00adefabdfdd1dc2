// Run control: Start, Stop, and the two callbacks through which a worker's
// text reaches the window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ops/worker.h"
#include "run/table.h"
#include "run/window_ops.h"

namespace run {

// The one main window that run control drives; set once at start-up, before
// any worker exists. nullptr until then.
void set_main_window(WindowOps* window);
WindowOps* main_window();

// What a front end asks of its runs. The window pauses 100 ms before the
// worker starts and keeps every line for Save to File; a terminal has no
// window to settle and no Save, so it needs neither, and its memory then does
// not grow with the number of lines a run prints.
struct RunOptions {
  bool pause_before_worker = true;
  bool keep_lines = true;
  // A Walk ends at the first OID past its start OID's subtree
  // (ops/walk_options.h). A table run ignores it: it ends past its table.
  bool subtree_only = false;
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
void start_table_run(TableSpec shape, std::function<void(Table table)> on_finished,
                     const RunOptions& options = RunOptions{});

// The callbacks handed to every worker (they run on the worker's thread).
bool append_output(std::u16string block);
void finish_run(std::u16string text);

// Every line kept since the latest run's worker was started (none when that
// run did not keep its lines). Read only while no run is active (Save to File).
std::vector<std::u16string> all_lines();
// The lines of the latest append_output call of a run that keeps its lines.
std::vector<std::u16string> block_lines();

// The process-wide stop flag.
bool stop_requested();
void clear_stop_requested();

// True from an accepted Start until that run's finish_run.
bool run_active();

}  // namespace run
