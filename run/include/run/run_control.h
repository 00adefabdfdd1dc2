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

// On the window's thread, when Start / Stop is clicked.
void start_run();
void request_stop();

// Start for a table: a Walk of the spec's node with the window's other
// settings (the OID field and the request type are not read), through the
// same states, panes and lines as any Walk. The walk ends once it has read
// past the table. When the worker finishes, on_finished gets the table built
// from the walk's bindings, on the window's thread, just before the window
// returns to idle. A refused Start calls nothing.
void start_table_run(TableSpec spec, std::function<void(Table table)> on_finished);

// The callbacks handed to every worker (they run on the worker's thread).
bool append_output(std::u16string block);
void finish_run(std::u16string text);

// Every line kept since the latest run's worker was started. Read only while
// no run is active (Save to File).
std::vector<std::u16string> all_lines();
// The lines of the latest append_output call.
std::vector<std::u16string> block_lines();

// The process-wide stop flag.
bool stop_requested();
void clear_stop_requested();

// True from an accepted Start until that run's finish_run.
bool run_active();

}  // namespace run
