// Run control: Start, Stop, and the output sink through which a run's lines
// reach its window. Each front end owns one RunControl per window it drives
// (the main window, the command line's terminal); runs of different controls
// go on side by side, each with its own stop, outcome and lines.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mib/store.h"
#include "lines/store.h"
#include "present/names.h"
#include "ops/outcome.h"
#include "ops/result_lines.h"
#include "ops/run.h"
#include "ops/set.h"
#include "run/settings.h"
#include "snmp/cancel.h"
#include "snmp/vb.h"
#include "table/table.h"
#include "run/window_ops.h"

namespace run {

struct WorkerTable;

// What a front end asks of its runs. The window pauses 100 ms before the
// worker starts and keeps every line for Save to File; a terminal has no
// window to settle and no Save, so it needs neither, and its memory then does
// not grow with the number of lines a run prints.
struct RunOptions {
  bool pause_before_worker = true;
  bool keep_lines = true;
  // Set: the panes show every binding in names form (present::binding_line), one
  // line each, while the kept lines (all_lines, Save) stay numeric.
  std::shared_ptr<const mib::Store> names;
  // The same with a store still being read (names unset): the first block
  // shown waits for it.
  std::shared_future<std::shared_ptr<const mib::Store>> names_later;
  // What the names form adds (the objects' UNITS).
  present::Form names_form;
  // A Walk ends at the first OID past its start OID's subtree
  // (ops::WalkOptions). A table run ignores it: it ends past its table.
  bool subtree_only = false;
  // A Walk is a fast walk (ops::WalkOptions::fast); a table run ignores it.
  bool fast = false;
  // What each GetBulk of a GetBulk or a Walk asks for (a table run's too).
  int max_repetitions = ops::kMaxRepetitions;
  // Where a fast walk may split its parts: the subtrees this store knows
  // (unset: at the next number of each arc alone).
  std::shared_ptr<const mib::Store> subtrees;
  // Set: the request type this run sends instead of the window's Request Type
  // (which is left as it is): "Get", "GetNext", "GetBulk" or "Walk".
  std::optional<std::u16string> request_type;
  // Not empty: a line shown and kept before the run's own lines, which says
  // whom the fields stand for (the window's saved device).
  std::u16string heading;
  // The resends of each request, for the window's fields (a saved device's
  // own); nothing: the program's one.
  std::optional<int> retries;
};

// A look at the typed bindings of every Walk (table walks included) beside
// its lines, for a front end that keeps them (to save the walk as a
// snapshot). `started` runs on the window's thread when a Walk is accepted,
// before its worker exists; `bindings` runs on the worker's thread with each
// answer's bindings that became binding lines.
struct WalkRecorder {
  std::function<void()> started;
  std::function<void(const std::vector<snmp::Vb>& bindings)> bindings;
};

// A run whose requests are the front end's own (a notification sent), on a
// device it names: validated as any run's before anything is sent, then run
// on the control's worker thread like any other, with the same states, panes,
// kept lines and Stop.
struct OwnRun {
  // What validation takes the run for, in place of the window's request type
  // ("Trap", "Inform"); the OID field is not read.
  std::u16string request_type;
  // The device: these settings (community_sent and masked_community derived
  // as read_request_settings derives them), or nothing: the window's fields.
  std::optional<RequestSettings> settings;
  // The run itself, on the worker's thread: the device the settings name, the
  // run's Stop (a wait it ends at once), and the sink its lines go to (as
  // blocks of the result lines, bindings marked); `deliver` answers true when
  // a stop was asked for. It answers how the run ended (and, for SNMPv3, why
  // it failed, which the window says as for any run).
  std::function<ops::Outcome(const ops::Device& device, const std::shared_ptr<snmp::Cancel>& cancel,
                             const std::function<bool(ops::Block)>& deliver)>
      work;
};

class RunControl {
 public:
  // Drives `window`, which must outlive the control.
  explicit RunControl(WindowOps& window);
  // A run on its way is stopped (its wait for an answer ends at once) and
  // its thread is waited for; a window whose operations wait for another
  // thread (app's) must stop carrying them out first.
  ~RunControl();
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  WindowOps& window() const;

  // On the window's thread, when Start / Stop is clicked. start_run() is
  // start_run(RunOptions{}). Stop also ends the wait of a request in progress
  // at once: a Get writes "Stopped before the answer came." (a Walk ends as
  // after a stop between its blocks).
  void start_run();
  void start_run(const RunOptions& options);
  void request_stop();

  // Start for a table: a Walk of the shape's node with the window's other
  // settings (the OID field and the request type are not read), through the
  // same states, panes and lines as any Walk. The walk ends once it has read
  // past the table. When the run ends, on_finished gets the table built from
  // the walk's bindings, on the window's thread, just before the window
  // returns to idle. A refused Start calls nothing.
  void start_table_run(table::TableShape shape, std::function<void(table::Table table)> on_finished,
                       const RunOptions& options = RunOptions{});

  // Start for a Set: one SetRequest with `bindings` (values already checked by
  // the caller) to the device of the window's fields; the OID field and the
  // request type are not read. It goes through the same states, panes and
  // lines as any run. False when the settings were refused: the warnings were
  // shown, nothing was sent.
  bool start_set_run(std::vector<snmp::Vb> bindings, const RunOptions& options = RunOptions{});

  // Start for a run of the front end's own (OwnRun). False when the settings
  // were refused: the warnings were shown, nothing was sent.
  bool start_own_run(OwnRun run, const RunOptions& options = RunOptions{});

  // Reads the current values of `oids` from the device of the window's
  // fields, with one GetRequest, as a quiet run: Start and Stop and the inputs
  // change as for any run, the panes and the kept lines do not. on_done gets
  // the result on the window's thread, just before the window returns to idle
  // (not at all when the window has gone). False when the settings were refused.
  bool start_value_read(std::vector<snmp::Oid> oids, std::function<void(ops::ReadResult)> on_done);

  // Set while no run is active.
  void set_walk_recorder(WalkRecorder recorder);

  // The output sink of this control's runs, as the classic workers call it
  // (on the worker's thread): keeps a block's lines and shows them, and
  // answers whether a stop was requested and not yet reported; finish_run
  // returns the window to idle.
  bool append_output(std::u16string block);
  void finish_run(std::u16string text);

  // Every line kept since the latest run's worker was started (none when that
  // run did not keep its lines). Read only while no run is active (Save to File).
  std::vector<std::u16string> all_lines() const;
  // The lines of the latest hand-over of a run that keeps its lines.
  std::vector<std::u16string> block_lines() const;
  // The kept lines of the latest run (as all_lines) with every binding in names
  // form: the line or lines of each binding become one present::binding_line;
  // every other line as kept. Read only while no run is active.
  std::vector<std::u16string> all_lines_named(const mib::Store& store, present::Form form = {}) const;
  // The kept lines one at a time, for a window that draws them itself: how
  // many there are; how many rows the first `lines` of them make in names form
  // (a value's further lines make none); the line a row of the names form
  // begins with; a line's text; a row in names form, made by `store`.
  std::size_t kept_count() const;
  // How many bindings the kept lines show.
  std::size_t kept_bindings() const;
  std::size_t kept_rows(std::size_t lines) const;
  std::size_t kept_row_line(std::size_t row) const;
  std::u16string kept_line(std::size_t line) const;
  std::u16string kept_row_named(std::size_t row, const mib::Store& store, present::Form form = {}) const;
  // Hands each of `count` kept lines from `first` on (rows of the names form
  // when `named`, made by `store`; as kept when store is null) to `each`, in
  // their order, a slice at a time: a run may go on adding lines meanwhile.
  // Stops at the last line there is.
  void read_kept(std::size_t first, std::size_t count, bool named, const mib::Store* store, present::Form form,
                 const std::function<void(std::size_t index, std::u16string_view text)>& each) const;
  // The binding that kept line `line` (an index into all_lines) begins, if it
  // begins one; nothing for any other line, also for the further lines of a
  // value that spans several.
  std::optional<snmp::Vb> line_binding(std::size_t line) const;
  // The same when kept line `line` is exactly `text` (what a pane row shows), so a
  // row of other lines never gets another line's binding.
  std::optional<snmp::Vb> line_binding(std::size_t line, std::u16string_view text) const;
  // The binding shown by row `row` of the kept lines in names form (as
  // all_lines_named gives them), if that row begins one.
  std::optional<snmp::Vb> named_line_binding(std::size_t row) const;

  // The stop flag: raised by request_stop, reported (and lowered) by the
  // next hand-over.
  bool stop_requested() const;
  void clear_stop_requested();

  // True from an accepted Start until that run's finish_run.
  bool run_active() const;

  // How the latest run ended (ops/outcome.h), known before the window returns
  // to idle; failed for a run that decided nothing, could not start or ended
  // with an internal error.
  ops::RunOutcome last_run_outcome() const;

  // Seams for tests (run/testing.h).
  void set_worker_table_for_testing(const WorkerTable& table);
  void reset_worker_table_for_testing();
  void set_thread_creation_fails_for_testing(bool fails);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace run
