#include "run/run_control.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "present/names.h"
#include "ops/result_lines.h"
#include "run/named_lines.h"
#include "ops/run.h"
#include "present/utf.h"
#include "ops/v1/workers.h"
#include "ops/v2c/workers.h"
#include "ops/v3/workers.h"
#include "ops/widen.h"
#include "run/controls.h"
#include "run/oid_text.h"
#include "run/settings.h"
#include "run/testing.h"
#include "snmp/cancel.h"

namespace run {

const WorkerTable& default_worker_table() {
  static const WorkerTable table{
      &ops::run_get,    &ops::run_get_next,    &ops::run_get_bulk,    &ops::run_walk,
      &ops::run_get_v3, &ops::run_get_next_v3, &ops::run_get_bulk_v3, &ops::run_walk_v3,
      &ops::run_get_v1, &ops::run_get_next_v1, &ops::run_walk_v1,
  };
  return table;
}

namespace {

// What a kept line shows of the run's bindings (beside the line itself): the
// index of the binding it begins, kContinues for the further lines of a
// binding's value, kNoBinding for any other line.
constexpr std::int64_t kNoBinding = ops::kNoBinding;
constexpr std::int64_t kContinues = ops::kContinues;

// A block's lines as the panes are to show them: the block itself (which the
// lines look into) and, in names form, the store to name them by. In names
// form they are named where they are shown, on the window's thread: a window
// that shows blocks apart from the worker names them while the worker waits
// for its next answer.
struct ShownBlock {
  ops::Block block;
  std::vector<ops::Line> lines;
  // Set when the lines were kept: the first one's index among the kept lines.
  std::optional<std::size_t> kept_first;
  std::shared_ptr<const mib::Store> names;
  present::Form form;
};

// Window side of a block: both panes get the lines, then the running pane
// selects the block's first line. Runs on the window's thread. A pane that
// cannot take a line loses only its own copy: the line is kept in all_lines
// already, and the other lines still go in.
void show_lines(WindowOps& window, std::span<const ops::Line> lines) {
  const int first = window.pane_count(kRunningPane);
  window.add_pane_lines(kSelectablePane, lines);
  window.add_pane_lines(kRunningPane, lines);
  window.select_pane_line(kRunningPane, first);
}

// The same for a block, its lines in names form when the block asks for it.
// A window that draws kept lines itself gets where they are instead.
void show_block(WindowOps& window, const ShownBlock& shown) {
  if (shown.kept_first && window.draws_kept_lines()) {
    const int first = window.pane_count(kRunningPane);
    window.show_kept_lines(*shown.kept_first, shown.lines.size());
    window.select_pane_line(kRunningPane, first);
    return;
  }
  if (!shown.names) {
    show_lines(window, shown.lines);
    return;
  }
  const std::vector<NamedLine> named = named_lines(shown.block, shown.lines, *shown.names, shown.form);
  std::vector<ops::Line> lines;
  lines.reserve(named.size());
  for (const NamedLine& line : named) lines.push_back(ops::Line{line.text, line.kind, line.binding});
  show_lines(window, lines);
}

// What starts a run: the run engine with a description, a custom job, or
// (for tests) a worker of the classic argument list.
struct Job {
  enum class Kind { engine, custom, own, v2c, v3, unknown_type } kind = Kind::engine;
  ops::RunDescription description;
  // A custom job runs on the worker's thread; the run's finish comes after it.
  std::function<void(RunControl::State&)> custom;
  // A front end's own run (OwnRun::work) on the description's device, with
  // its cancel handle.
  decltype(OwnRun::work) own;
  ops::V2cWorker v2c = nullptr;
  ops::V3Worker v3 = nullptr;
  std::u16string request_type;  // unknown_type: what was asked for
  // The table being collected, and what to do with it at the end.
  std::shared_ptr<table::TableWalk> table;
  std::function<void(table::Table)> table_finished;
  std::function<void(const std::vector<snmp::Vb>&)> record;
};

}  // namespace

// Everything a control and the thread of its run share.
struct RunControl::State {
  explicit State(WindowOps& w) : window(w) {}

  WindowOps& window;

  // The line stores. Written by the active run's worker (and emptied by Start
  // before that worker exists); the lock keeps readers honest.
  mutable std::mutex lines_mutex;
  lines::Store kept;
  std::vector<std::u16string> block_lines;

  // Stop: the flag that a hand-over reports, and the active run's cancel
  // handle, which ends the wait of a request in progress at once. Each run has
  // its own handle, so a stop meant for one run never cuts a wait of the next.
  // A stop that a hand-over reports is spent: the handle is reset with it, so
  // each stop is reported once, by a cut wait or by an answer. The lock makes
  // raising the flag with triggering, and reporting it with resetting, one step each.
  mutable std::mutex stop_mutex;
  bool stop_requested = false;
  std::shared_ptr<snmp::Cancel> cancel;

  std::atomic<bool> run_active{false};
  std::atomic<ops::RunOutcome> last_outcome{ops::RunOutcome::failed};

  // The active run's wishes, set by Start before its worker exists.
  std::mutex run_mutex;
  bool keep_lines = true;
  bool quiet = false;  // a quiet run leaves the panes as they are, at its end too
  std::shared_ptr<const mib::Store> names;
  present::Form names_form;
  std::shared_future<std::shared_ptr<const mib::Store>> names_later;
  std::shared_ptr<table::TableWalk> table;
  std::function<void(table::Table)> table_finished;
  // The latest line of the active run that shows no binding: for a walk that
  // broke off, its error line. Kept whether or not the run keeps its lines.
  std::u16string ending_line;
  WalkRecorder recorder;

  std::optional<WorkerTable> test_table;
  bool thread_creation_fails = false;
  std::thread worker;

  bool append(ops::Block block);
  void finish(const ops::Outcome& outcome);
  void show_idle();
  // Keeps a block's lines (lines_mutex held).
  void keep_block(const ShownBlock& shown);
};

void RunControl::State::keep_block(const ShownBlock& shown) {
  const std::vector<snmp::Vb>& vbs = shown.block.bindings;
  for (const ops::Line& line : shown.lines) {
    block_lines.emplace_back(line.text);
    if (line.binding >= 0 && static_cast<std::size_t>(line.binding) < vbs.size()) {
      kept.append(line.text, &vbs[static_cast<std::size_t>(line.binding)]);
    } else if (line.binding == kContinues) {
      kept.append_continuation(line.text);
    } else {
      kept.append(line.text);
    }
  }
}

namespace {

// The sink of a run through the engine: the classic lines, kept and shown as
// each block is handed over; the typed bindings of a walk to the table being
// built and to the front end's recorder.
class WindowSink final : public ops::LineWriter {
 public:
  WindowSink(std::shared_ptr<RunControl::State> state, bool* finished, bool keep_bindings, const Job& job)
      : LineWriter(keep_bindings), state_(std::move(state)), finished_(finished), table_(job.table), record_(job.record) {}

  void walk_bindings(std::span<const snmp::Vb> bindings) override {
    LineWriter::walk_bindings(bindings);
    if (record_) record_(std::vector<snmp::Vb>(bindings.begin(), bindings.end()));
    if (table_) table_->add(bindings);
  }

  ops::Flow hand_over() override {
    // A table that can take no more says why after the answer's lines.
    if (!table_) return LineWriter::hand_over();
    if (std::u16string limit = table_->take_limit_line(); !limit.empty()) add_line(ops::LineKind::limit, limit);
    return table_->after_hand_over(LineWriter::hand_over());
  }

  void finished(const ops::Outcome& outcome) override {
    *finished_ = true;
    state_->finish(outcome);
  }

 private:
  bool deliver(ops::Block& block) override { return state_->append(std::move(block)); }

  std::shared_ptr<RunControl::State> state_;
  bool* finished_;  // the worker's: its run's finish came
  std::shared_ptr<table::TableWalk> table_;
  std::function<void(const std::vector<snmp::Vb>&)> record_;
};

}  // namespace

bool RunControl::State::append(ops::Block block) {
  auto shown = std::make_unique<ShownBlock>();
  shown->block = std::move(block);
  ops::split_lines(shown->block, shown->lines);
  bool keep = true;
  {
    std::lock_guard<std::mutex> lock(run_mutex);
    for (std::size_t i = shown->lines.size(); i-- > 0;) {
      if (shown->lines[i].binding != kNoBinding) continue;
      ending_line = shown->lines[i].text;
      break;
    }
    if (!names && names_later.valid()) names = names_later.get();
    shown->names = names;
    shown->form = names_form;
    keep = keep_lines;
  }
  if (keep) {
    std::lock_guard<std::mutex> lock(lines_mutex);
    block_lines.clear();
    shown->kept_first = kept.size();
    keep_block(*shown);
  }
  // One trip to the window's thread for the whole block, which the worker
  // need not wait for; the blocks reach the panes in their order, and the
  // run's last trip comes after them. A block without lines shows nothing,
  // but the trip still tells whether the window is there.
  WindowOps& w = window;
  const bool window_there = w.post_to_window_thread([&w, shown = std::shared_ptr<ShownBlock>(std::move(shown))] {
    if (shown->lines.empty()) return;
    show_block(w, *shown);
  });
  bool stop = false;
  {
    std::lock_guard<std::mutex> lock(stop_mutex);
    stop = std::exchange(stop_requested, false);
    if (stop && cancel) cancel->reset();
  }
  // Without a window nobody can read further output: tell the worker to stop.
  return stop || !window_there;
}

void RunControl::State::show_idle() {
  window.set_enabled(kStop, false);
  window.set_visible(kStop, false);
  window.set_enabled(kStart, true);
  window.set_visible(kStart, true);
  window.repaint();
  window.enable_inputs();
  bool was_quiet = false;
  {
    std::lock_guard<std::mutex> lock(run_mutex);
    was_quiet = std::exchange(quiet, false);
  }
  if (!was_quiet) {
    window.scroll_pane_to_bottom(kSelectablePane);
    window.set_visible(kSelectablePane, true);
    window.set_visible(kRunningPane, false);
  }
  run_active.store(false);
}

void RunControl::State::finish(const ops::Outcome& outcome) {
  last_outcome.store(outcome.result);
  std::shared_ptr<table::TableWalk> builder;
  std::function<void(table::Table)> table_done;
  std::u16string ending;
  {
    std::lock_guard<std::mutex> lock(run_mutex);
    builder = std::move(table);
    table_done = std::move(table_finished);
    table = nullptr;
    table_finished = nullptr;
    ending = ending_line;
  }
  const auto idle = [this, &builder, &table_done, &ending, &outcome] {
    // The table goes first: once the window is idle a new run may start.
    // Whatever becomes of it, the window returns to idle.
    if (builder && table_done) {
      try {
        table_done(builder->finish(outcome.result, ending));
      } catch (const std::exception& e) {
        last_outcome.store(ops::RunOutcome::failed);
        ShownBlock shown;
        shown.block = ops::Block::of_text(u"The table could not be built: " + ops::widen(e.what()));
        ops::split_lines(shown.block, shown.lines);
        std::vector<std::u16string> lines;
        for (const ops::Line& line : shown.lines) lines.emplace_back(line.text);
        {
          std::lock_guard<std::mutex> lock(lines_mutex);
          bool keep = false;
          {
            std::lock_guard<std::mutex> run_lock(run_mutex);
            keep = keep_lines;
          }
          if (keep) {
            block_lines.clear();
            shown.kept_first = kept.size();
            keep_block(shown);
          }
        }
        show_block(window, shown);
      }
    }
    if (!outcome.reason.empty()) window.show_failure_reason(outcome.reason);
    show_idle();
  };
  if (!window.on_window_thread(idle)) run_active.store(false);
}

namespace {

// What the thread of a run carries, and what it knows of its run.
struct Worker {
  std::shared_ptr<RunControl::State> state;
  Job job;
  RequestSettings settings;  // the test workers' arguments
  bool finished = false;     // the run's finish_run came
};

// The callbacks a test worker reports through, bound to its run.
ops::AppendOutput append_for(const std::shared_ptr<Worker>& w) {
  return [w](std::u16string block) { return w->state->append(ops::Block::of_text(std::move(block))); };
}

ops::FinishRun finish_for(const std::shared_ptr<Worker>& w) {
  return [w](std::u16string text) {
    w->finished = true;
    ops::Outcome outcome;
    outcome.result = text == u"answered"  ? ops::RunOutcome::answered
                     : text == u"stopped" ? ops::RunOutcome::stopped
                                          : ops::RunOutcome::failed;
    w->state->finish(outcome);
  };
}

void run_job(const std::shared_ptr<Worker>& w) {
  Job& job = w->job;
  switch (job.kind) {
    case Job::Kind::engine: {
      bool keep_bindings = false;
      {
        std::lock_guard<std::mutex> lock(w->state->run_mutex);
        keep_bindings = w->state->keep_lines || w->state->names || w->state->names_later.valid();
      }
      WindowSink sink(w->state, &w->finished, keep_bindings, job);
      ops::run(job.description, sink);
      break;
    }
    case Job::Kind::custom:
      job.custom(*w->state);
      finish_for(w)(u"");
      break;
    case Job::Kind::own: {
      const std::shared_ptr<RunControl::State> state = w->state;
      const ops::Outcome outcome = job.own(job.description.device, job.description.cancel,
                                           [&state](ops::Block block) { return state->append(std::move(block)); });
      w->finished = true;
      state->finish(outcome);
      break;
    }
    case Job::Kind::v2c: {
      const ops::Device d = device_of(w->settings);
      std::string oid;
      if (const std::optional<snmp::Oid> parsed = parse_oid_text(w->settings.oid)) oid = parsed->get_printable();
      job.v2c(d.address, d.port, d.community, d.timeout, oid, append_for(w), finish_for(w), d.masked_community);
      break;
    }
    case Job::Kind::v3: {
      const ops::Device d = device_of(w->settings);
      std::string oid;
      if (const std::optional<snmp::Oid> parsed = parse_oid_text(w->settings.oid)) oid = parsed->get_printable();
      job.v3(d.address, d.port, d.community, d.timeout, oid, append_for(w), finish_for(w), d.masked_community,
             d.auth_protocol, d.user_name, d.auth_password, d.priv_protocol, d.priv_password);
      break;
    }
    case Job::Kind::unknown_type:
      (void)w->state->append(
          ops::Block::of_text(u"Unknown request type \"" + job.request_type + u"\": no request was sent."));
      finish_for(w)(u"");
      break;
  }
}

void worker_main(std::shared_ptr<Worker> w) {
  const auto end_abnormally = [&w](const std::u16string& line) {
    // A run that already finished has handed the window back; a new run may
    // own it now, so nothing more may reach it from here.
    if (w->finished) return;
    (void)w->state->append(ops::Block::of_text(line));
    finish_for(w)(u"");
  };
  try {
    run_job(w);
  } catch (const std::exception& e) {
    end_abnormally(u"The run ended with an internal error: " + ops::widen(e.what()));
  } catch (...) {
    end_abnormally(u"The run ended with an internal error.");
  }
  // A run must end with finish_run; one whose worker returned without it
  // would leave the window running for good.
  if (!w->finished) finish_for(w)(u"");
}

// The request type asked for, and the test worker the table has for it and
// the version; nullptr when it has none.
void choose_test_worker(const WorkerTable& table, const RequestSettings& s, Job& job) {
  const bool v1 = is_v1(s);
  // SNMPv1 runs the community workers' argument list, as SNMPv2c does.
  const bool community = is_v2c(s) || v1;
  const std::u16string& type = s.request_type;
  ops::V2cWorker v2c = nullptr;
  ops::V3Worker v3 = nullptr;
  if (type == u"Get") {
    v2c = v1 ? table.get_v1 : table.get;
    v3 = table.get_v3;
  } else if (type == u"Walk") {
    v2c = v1 ? table.walk_v1 : table.walk;
    v3 = table.walk_v3;
  } else if (type == u"GetBulk") {
    v2c = v1 ? nullptr : table.get_bulk;  // no GetBulk: validation refuses it before a worker is chosen
    v3 = table.get_bulk_v3;
  } else if (type == u"GetNext") {
    v2c = v1 ? table.get_next_v1 : table.get_next;
    v3 = table.get_next_v3;
  }
  if (community && v2c) {
    job.kind = Job::Kind::v2c;
    job.v2c = v2c;
  } else if (!community && v3) {
    job.kind = Job::Kind::v3;
    job.v3 = v3;
  } else {
    job.kind = Job::Kind::unknown_type;
    job.request_type = type;
  }
}

}  // namespace

RunControl::RunControl(WindowOps& window) : state_(std::make_shared<State>(window)) {}

RunControl::~RunControl() {
  {
    // As Stop: the wait of a request ends at once, the next hand-over stops.
    std::lock_guard<std::mutex> lock(state_->stop_mutex);
    state_->stop_requested = true;
    if (state_->cancel) state_->cancel->trigger();
  }
  if (state_->worker.joinable()) state_->worker.join();
}

WindowOps& RunControl::window() const { return state_->window; }

namespace {

// How a run is to start: the table it builds, the custom job it runs, the
// request it stands for.
struct StartRequest {
  std::optional<table::TableShape> table;
  std::function<void(table::Table)> table_finished;
  // Custom runs: what validation takes the run for, in place of the window's
  // request type and OID field (which the run does not use).
  bool custom = false;
  std::u16string request_type;
  std::u16string oid;
  bool quiet = false;
  std::function<void(const RequestSettings&, Job&)> make_job;
  // The device's settings in place of the window's fields.
  std::optional<RequestSettings> settings;
};

// Lines of the control's own (no worker's), shown at once on the window's
// thread and kept like a worker's when the run keeps its lines.
void show_text(RunControl::State& s, std::u16string text, bool keep) {
  ShownBlock shown;
  shown.block = ops::Block::of_text(std::move(text));
  ops::split_lines(shown.block, shown.lines);
  if (keep) {
    std::lock_guard<std::mutex> lock(s.lines_mutex);
    s.block_lines.clear();
    shown.kept_first = s.kept.size();
    s.keep_block(shown);
  }
  show_block(s.window, shown);
}

bool start(const std::shared_ptr<RunControl::State>& state, const RunOptions& options, StartRequest request) {
  RunControl::State& s = *state;
  WindowOps& w = s.window;

  w.disable_inputs();
  if (!request.quiet) {
    w.set_visible(kSelectablePane, false);
    w.set_visible(kRunningPane, true);
    w.set_visible(kLineEditor, false);
  }

  RequestSettings settings = request.settings ? std::move(*request.settings) : read_request_settings(w);
  if (request.settings) {
    settings.community_sent = community_sent(settings.context, settings.community);
    settings.masked_community = masked_community(settings.community_sent);
  }
  if (options.request_type) settings.request_type = *options.request_type;
  if (options.retries) settings.retries = *options.retries;
  if (request.table) {
    // A table is always walked, from the node asked for.
    settings.oid = ops::widen(mib::dotted(request.table->start));
    settings.request_type = u"Walk";
  }
  if (request.custom) {
    settings.oid = request.oid;
    settings.request_type = request.request_type;
  }
  if (!validate(settings, warn_in(w))) {
    w.enable_inputs();
    return false;
  }

  w.set_enabled(kStart, false);
  w.set_visible(kStart, false);
  w.set_enabled(kStop, true);
  w.set_visible(kStop, true);
  w.repaint();
  s.run_active.store(true);
  s.last_outcome.store(ops::RunOutcome::failed);

  // The previous run's thread has handed the window back; it ends at once.
  if (s.worker.joinable()) s.worker.join();

  auto worker = std::make_shared<Worker>();
  worker->state = state;
  worker->settings = settings;
  Job& job = worker->job;
  std::shared_ptr<snmp::Cancel> cancel = snmp::Cancel::make();
  if (request.make_job) {
    request.make_job(settings, job);
  } else if (s.test_table) {
    choose_test_worker(*s.test_table, settings, job);
  } else if (std::optional<ops::RunDescription> described =
                 describe(settings, options.subtree_only && !request.table)) {
    job.kind = Job::Kind::engine;
    job.description = std::move(*described);
    set_walk_speed(job.description.walk, options.max_repetitions, options.fast && !request.table, options.subtrees);
    if (request.table) job.description.walk.within = request.table->prefix;
  } else {
    job.kind = Job::Kind::unknown_type;
    job.request_type = settings.request_type;
  }
  job.description.cancel = cancel;
  job.description.idle = [&w] { w.idle(); };
  if (request.table) {
    job.table = std::make_shared<table::TableWalk>(std::move(*request.table));
    job.table_finished = std::move(request.table_finished);
  }
  {
    std::lock_guard<std::mutex> lock(s.stop_mutex);
    s.cancel = cancel;
  }
  WalkRecorder recorder;
  {
    std::lock_guard<std::mutex> lock(s.run_mutex);
    if (settings.request_type == u"Walk") recorder = s.recorder;
  }
  if (recorder.started) recorder.started();
  job.record = recorder.bindings;

  {
    std::lock_guard<std::mutex> lock(s.run_mutex);
    s.quiet = request.quiet;
    s.ending_line.clear();
    s.keep_lines = options.keep_lines;
    s.names = options.names;
    s.names_form = options.names_form;
    s.names_later = options.names_later;
    s.table = job.table;
    s.table_finished = job.table_finished;
  }
  if (!request.quiet) {
    w.clear_panes();
    std::lock_guard<std::mutex> lock(s.lines_mutex);
    s.kept.clear();
  }
  if (!request.quiet && !options.heading.empty()) show_text(s, options.heading, options.keep_lines);
  if (options.pause_before_worker) std::this_thread::sleep_for(std::chrono::milliseconds(100));

  // Starts the worker on a thread of the control's. When no thread can be
  // made, the window is put back to idle here, on its own thread.
  try {
    if (s.thread_creation_fails) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    s.worker = std::thread(worker_main, worker);
  } catch (const std::system_error& e) {
    {
      std::lock_guard<std::mutex> lock(s.run_mutex);
      s.table = nullptr;
      s.table_finished = nullptr;
    }
    show_text(s, u"Could not start the request: " + ops::widen(e.what()), options.keep_lines);
    s.show_idle();
  }
  return true;
}

}  // namespace

void RunControl::start_run() { start_run(RunOptions{}); }

void RunControl::start_run(const RunOptions& options) { (void)start(state_, options, StartRequest{}); }

void RunControl::start_table_run(table::TableShape shape, std::function<void(table::Table table)> on_finished,
                                 const RunOptions& options) {
  StartRequest request;
  request.table = std::move(shape);
  request.table_finished = std::move(on_finished);
  (void)start(state_, options, std::move(request));
}

bool RunControl::start_set_run(std::vector<snmp::Vb> bindings, const RunOptions& options) {
  StartRequest request;
  request.custom = true;
  request.request_type = u"Set";
  if (!bindings.empty()) request.oid = ops::widen(bindings.front().get_printable_oid());
  request.make_job = [bindings = std::move(bindings)](const RequestSettings& settings, Job& job) mutable {
    job.kind = Job::Kind::engine;
    job.description.device = device_of(settings);
    job.description.request = ops::Request::set;
    job.description.bindings = std::move(bindings);
  };
  return start(state_, options, std::move(request));
}

bool RunControl::start_own_run(OwnRun run, const RunOptions& options) {
  StartRequest request;
  request.custom = true;
  request.request_type = std::move(run.request_type);
  request.settings = std::move(run.settings);
  request.make_job = [work = std::move(run.work)](const RequestSettings& settings, Job& job) mutable {
    job.kind = Job::Kind::own;
    job.description.device = device_of(settings);
    job.own = std::move(work);
  };
  return start(state_, options, std::move(request));
}

bool RunControl::start_value_read(std::vector<snmp::Oid> oids, std::function<void(ops::ReadResult)> on_done) {
  StartRequest request;
  request.custom = true;
  request.request_type = u"Get";
  if (!oids.empty()) request.oid = ops::widen(oids.front().get_printable());
  request.quiet = true;
  request.make_job = [oids = std::move(oids), on_done = std::move(on_done)](const RequestSettings& settings,
                                                                           Job& job) mutable {
    job.kind = Job::Kind::custom;
    job.custom = [device = device_of(settings), oids = std::move(oids), on_done = std::move(on_done)](State& state) {
      ops::ReadResult result = ops::read_values(device, oids);
      (void)state.window.on_window_thread([&] { on_done(std::move(result)); });
    };
  };
  // Nothing to settle and no line to keep: the panes are not touched.
  RunOptions options;
  options.pause_before_worker = false;
  return start(state_, options, std::move(request));
}

void RunControl::set_walk_recorder(WalkRecorder recorder) {
  std::lock_guard<std::mutex> lock(state_->run_mutex);
  state_->recorder = std::move(recorder);
}

void RunControl::request_stop() {
  {
    // A request waiting for its answer ends its wait now.
    std::lock_guard<std::mutex> lock(state_->stop_mutex);
    state_->stop_requested = true;
    if (state_->cancel) state_->cancel->trigger();
  }
  state_->window.set_enabled(kStop, false);
  state_->window.set_enabled(kStart, false);
}

bool RunControl::append_output(std::u16string block) { return state_->append(ops::Block::of_text(std::move(block))); }

void RunControl::finish_run(std::u16string /*text*/) { state_->finish(ops::Outcome{}); }

std::vector<std::u16string> RunControl::all_lines() const {
  std::lock_guard<std::mutex> lock(state_->lines_mutex);
  std::vector<std::u16string> out;
  out.reserve(state_->kept.size());
  for (std::size_t i = 0; i < state_->kept.size(); ++i) out.push_back(state_->kept.text(i));
  return out;
}

std::vector<std::u16string> RunControl::block_lines() const {
  std::lock_guard<std::mutex> lock(state_->lines_mutex);
  return state_->block_lines;
}

std::size_t RunControl::kept_count() const {
  std::lock_guard<std::mutex> lock(state_->lines_mutex);
  return state_->kept.size();
}

std::size_t RunControl::kept_bindings() const {
  std::lock_guard<std::mutex> lock(state_->lines_mutex);
  return state_->kept.bindings().size();
}

std::size_t RunControl::kept_rows(std::size_t lines) const {
  std::lock_guard<std::mutex> lock(state_->lines_mutex);
  return state_->kept.rows_before(std::min(lines, state_->kept.size()));
}

std::size_t RunControl::kept_row_line(std::size_t row) const {
  std::lock_guard<std::mutex> lock(state_->lines_mutex);
  return row < state_->kept.rows() ? state_->kept.row_line(row) : state_->kept.size();
}

std::u16string RunControl::kept_line(std::size_t line) const {
  std::lock_guard<std::mutex> lock(state_->lines_mutex);
  return line < state_->kept.size() ? state_->kept.text(line) : std::u16string();
}

std::u16string RunControl::kept_row_named(std::size_t row, const mib::Store& store, present::Form form) const {
  std::optional<snmp::Vb> vb;
  std::u16string text;
  {
    std::lock_guard<std::mutex> lock(state_->lines_mutex);
    const lines::Store& kept = state_->kept;
    if (row >= kept.rows()) return {};
    const std::size_t line = kept.row_line(row);
    vb = kept.binding(line);
    if (!vb) text = kept.text(line);
  }
  return vb ? named_binding_line(store, *vb, form) : named_other_line(store, text);
}

void RunControl::read_kept(std::size_t first, std::size_t count, bool named, const mib::Store* store, present::Form form,
                           const std::function<void(std::size_t, std::u16string_view)>& each) const {
  // A slice at a time under the lock, made and handed on without it, so that
  // a run adding lines meanwhile is kept waiting no longer than a slice.
  constexpr std::size_t kSlice = 4096;
  std::vector<std::u16string> texts;
  std::vector<std::optional<snmp::Vb>> vbs;
  for (std::size_t at = first; at < first + count;) {
    texts.clear();
    vbs.clear();
    std::size_t end = 0;
    {
      std::lock_guard<std::mutex> lock(state_->lines_mutex);
      const lines::Store& kept = state_->kept;
      const std::size_t total = named ? kept.rows() : kept.size();
      end = std::min({first + count, at + kSlice, total});
      for (std::size_t i = at; i < end; ++i) {
        const std::size_t line = named ? kept.row_line(i) : i;
        if (named && store && kept.begins_binding(line)) {
          vbs.push_back(kept.binding(line));
          texts.emplace_back();
        } else {
          vbs.emplace_back();
          texts.push_back(kept.text(line));
        }
      }
    }
    if (end <= at) return;
    for (std::size_t k = 0; k < texts.size(); ++k) {
      if (named && store) {
        each(at + k, vbs[k] ? named_binding_line(*store, *vbs[k], form) : named_other_line(*store, texts[k]));
      } else {
        each(at + k, texts[k]);
      }
    }
    at = end;
  }
}

std::vector<std::u16string> RunControl::all_lines_named(const mib::Store& store, present::Form form) const {
  std::vector<std::u16string> out;
  read_kept(0, SIZE_MAX / 2, true, &store, form, [&](std::size_t, std::u16string_view line) { out.emplace_back(line); });
  return out;
}

std::optional<snmp::Vb> RunControl::line_binding(std::size_t line) const {
  std::lock_guard<std::mutex> lock(state_->lines_mutex);
  return state_->kept.binding(line);
}

std::optional<snmp::Vb> RunControl::line_binding(std::size_t line, std::u16string_view text) const {
  std::lock_guard<std::mutex> lock(state_->lines_mutex);
  const lines::Store& kept = state_->kept;
  if (line >= kept.size() || !kept.begins_binding(line) || kept.text(line) != text) return std::nullopt;
  return kept.binding(line);
}

std::optional<snmp::Vb> RunControl::named_line_binding(std::size_t row) const {
  std::lock_guard<std::mutex> lock(state_->lines_mutex);
  // A binding's further lines have no row of their own in names form.
  const lines::Store& kept = state_->kept;
  if (row >= kept.rows()) return std::nullopt;
  return kept.binding(kept.row_line(row));
}

bool RunControl::stop_requested() const {
  std::lock_guard<std::mutex> lock(state_->stop_mutex);
  return state_->stop_requested;
}

void RunControl::clear_stop_requested() {
  std::lock_guard<std::mutex> lock(state_->stop_mutex);
  state_->stop_requested = false;
}

bool RunControl::run_active() const { return state_->run_active.load(); }

ops::RunOutcome RunControl::last_run_outcome() const { return state_->last_outcome.load(); }

void RunControl::set_worker_table_for_testing(const WorkerTable& table) { state_->test_table = table; }

void RunControl::reset_worker_table_for_testing() { state_->test_table.reset(); }

void RunControl::set_thread_creation_fails_for_testing(bool fails) { state_->thread_creation_fails = fails; }

}  // namespace run
