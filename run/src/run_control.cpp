#include "run/run_control.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "ops/outcome.h"
#include "ops/v1/workers.h"
#include "ops/v2c/workers.h"
#include "ops/v3/failure.h"
#include "ops/v3/workers.h"
#include "names/binding.h"
#include "ops/binding_observer.h"
#include "ops/walk_observer.h"
#include "ops/walk_options.h"
#include "ops/widen.h"
#include "custom_run.h"
#include "run/controls.h"
#include "run/oid_text.h"
#include "run/settings.h"
#include "run/testing.h"
#include "run/utf8.h"
#include "snmp/cancel.h"

namespace run {
namespace {

std::atomic<WindowOps*> g_window{nullptr};
std::atomic<bool> g_stop_requested{false};
std::atomic<bool> g_run_active{false};
std::atomic<bool> g_thread_creation_fails{false};
// Set by start_run before the worker exists; read by that worker's append_output.
std::atomic<bool> g_keep_lines{true};
// A quiet run (detail::CustomRun) leaves the panes as they are, at its end too.
std::atomic<bool> g_quiet{false};
std::atomic<ops::RunOutcome> g_last_outcome{ops::RunOutcome::failed};

// Worker threads that exist, and the windows handed over while some did:
// those go once the last such thread is done with them.
std::mutex g_retired_mutex;
int g_live_workers = 0;
std::vector<std::unique_ptr<WindowOps>> g_retired;

// The line stores. Written only by the active run's worker (and emptied by
// start_run before that worker exists); the lock keeps readers honest.
std::mutex g_lines_mutex;
std::vector<std::u16string> g_all_lines;
std::vector<std::u16string> g_block_lines;

// What each kept line shows of the run's bindings (beside g_all_lines): the
// index into g_bindings of the binding it begins, kContinues for the further
// lines of a binding's value, kNoBinding for any other line.
constexpr std::int64_t kNoBinding = -1;
constexpr std::int64_t kContinues = -2;
std::vector<std::int64_t> g_line_marks;
std::vector<snmp::Vb> g_bindings;

// The active run's wish for names in the panes (and what their form adds),
// and whether its worker hands over its typed bindings. Set by start_run
// before the worker exists.
struct Naming {
  std::shared_ptr<const mib::Store> store;
  names::Form form;
};
Naming g_names;
std::shared_future<std::shared_ptr<const mib::Store>> g_names_later;
std::atomic<bool> g_collect_bindings{false};

// The bindings a worker wrote since its latest append_output, with their lines.
struct WrittenBinding {
  snmp::Vb vb;
  std::u16string line;
};
thread_local std::vector<WrittenBinding> t_written;

void observe_binding(const snmp::Vb& vb, std::u16string_view line) {
  if (g_collect_bindings.load(std::memory_order_relaxed)) t_written.push_back({vb, std::u16string(line)});
}

// The table being collected by the active run, when it is a table run, and
// what to do with the table at its end.
std::mutex g_table_mutex;
std::shared_ptr<TableBuilder> g_table_builder;
std::function<void(Table)> g_table_finished;

// The front end's recorder of walks, when it has one.
std::mutex g_recorder_mutex;
WalkRecorder g_recorder;

ops::Observed observe_walk(const std::vector<snmp::Vb>& bindings, std::u16string& lines) {
  std::function<void(const std::vector<snmp::Vb>&)> record;
  {
    std::lock_guard<std::mutex> lock(g_recorder_mutex);
    record = g_recorder.bindings;
  }
  if (record) record(bindings);
  std::shared_ptr<TableBuilder> builder;
  {
    std::lock_guard<std::mutex> lock(g_table_mutex);
    builder = g_table_builder;
  }
  if (!builder || !builder->add(bindings)) return ops::Observed::more;
  const std::u16string why = builder->limit_line();
  if (why.empty()) return ops::Observed::enough;
  lines += why;
  return ops::Observed::full;
}

// The active run's cancel handle: Stop triggers it, which ends the wait of a
// request in progress at once (snmp/cancel.h). Each run has its own, so a
// stop meant for one run never cuts a wait of the next. A stop that an
// append_output answer reports is spent: the handle is reset with it, so
// each stop is reported once, by a cut wait or by an answer. The lock makes
// raising the flag with triggering, and reporting it with resetting, one step each.
std::mutex g_cancel_mutex;
std::shared_ptr<snmp::Cancel> g_cancel;

// Why the active run failed, in words, as its worker noted it (ops/v3/failure.h).
std::mutex g_failure_mutex;
std::u16string g_failure;

void note_run_failure(std::u16string sentence) {
  std::lock_guard<std::mutex> lock(g_failure_mutex);
  g_failure = std::move(sentence);
}

std::u16string take_run_failure() {
  std::lock_guard<std::mutex> lock(g_failure_mutex);
  return std::exchange(g_failure, std::u16string());
}

// Set on a worker's thread when that worker calls finish_run, so the thread
// wrapper knows whether it still owes the window its return to idle.
thread_local bool t_finished = false;

const WorkerTable kDefaultTable{
    &ops::run_get,    &ops::run_get_next,    &ops::run_get_bulk,    &ops::run_walk,
    &ops::run_get_v3, &ops::run_get_next_v3, &ops::run_get_bulk_v3, &ops::run_walk_v3,
    &ops::run_get_v1, &ops::run_get_next_v1, &ops::run_walk_v1,
};
std::atomic<const WorkerTable*> g_table{&kDefaultTable};
WorkerTable g_test_table{};

// The white space trimmed from both ends of every line.
bool is_space(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Cuts a block at each line feed, trims every piece and keeps the non-empty ones;
// `starts` (when given) gets where each kept line starts in the block.
std::vector<std::u16string> split_block(std::u16string_view block, std::vector<std::size_t>* starts = nullptr) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find(u'\n', start);
    if (end == std::u16string_view::npos) end = block.size();
    std::size_t first = start;
    std::size_t last = end;
    while (first < last && is_space(block[first])) ++first;
    while (last > first && is_space(block[last - 1])) --last;
    if (last > first) {
      lines.emplace_back(block.substr(first, last - first));
      if (starts != nullptr) starts->push_back(first);
    }
    start = end + 1;
  }
  return lines;
}

// Window side of a block: both panes get the lines, then the running pane
// selects the block's first line. Runs on the window's thread.
void show_block(WindowOps& window, const std::vector<std::u16string>& lines) {
  const int first = window.pane_count(kRunningPane);
  // A pane that cannot take a line loses only its own copy: the line is kept
  // in all_lines already, and the other lines still go in.
  for (const auto& line : lines) (void)window.add_pane_line(kSelectablePane, line);
  for (const auto& line : lines) (void)window.add_pane_line(kRunningPane, line);
  window.select_pane_line(kRunningPane, first);
}

// Window side of the end of a run. Runs on the window's thread.
void show_idle(WindowOps& window) {
  window.set_enabled(kStop, false);
  window.set_visible(kStop, false);
  window.set_enabled(kStart, true);
  window.set_visible(kStart, true);
  window.repaint();
  window.enable_inputs();
  if (!g_quiet.exchange(false)) {
    window.scroll_pane_to_bottom(kSelectablePane);
    window.set_visible(kSelectablePane, true);
    window.set_visible(kRunningPane, false);
  }
  g_run_active.store(false);
}

// A block's lines with what each shows of the bindings written into it.
struct BlockLines {
  std::vector<std::u16string> lines;
  std::vector<std::int64_t> marks;  // as g_line_marks, indexes into `bindings`
  std::vector<snmp::Vb> bindings;
};

// Finds each binding the worker wrote in the block, in order (a binding's line
// lies after the one before it, so a value that looks like a binding line
// cannot stand in for a later one), and marks the lines it spans.
BlockLines read_block(std::u16string_view block) {
  BlockLines out;
  std::vector<std::size_t> starts;
  out.lines = split_block(block, &starts);
  out.marks.assign(out.lines.size(), kNoBinding);
  std::vector<WrittenBinding> written;
  written.swap(t_written);
  std::size_t from = 0;
  std::size_t line = 0;
  for (WrittenBinding& w : written) {
    const std::size_t at = block.find(w.line, from);
    if (at == std::u16string_view::npos) continue;
    from = at + w.line.size();
    while (line < starts.size() && starts[line] < at) ++line;
    bool first = true;
    for (; line < starts.size() && starts[line] < from; ++line) {
      out.marks[line] = first ? static_cast<std::int64_t>(out.bindings.size()) : kContinues;
      first = false;
    }
    if (!first) out.bindings.push_back(std::move(w.vb));
  }
  return out;
}

std::u16string named_line(const mib::Store& store, const snmp::Vb& vb, names::Form form) {
  return utf8_to_utf16(names::binding_line(store, vb, form));
}

// The lines in names form: a binding's first line becomes its names line, its
// further lines go.
std::vector<std::u16string> named_lines(const mib::Store& store, const std::vector<std::u16string>& lines,
                                        const std::vector<std::int64_t>& marks, const std::vector<snmp::Vb>& bindings,
                                        names::Form form) {
  std::vector<std::u16string> out;
  out.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::int64_t mark = i < marks.size() ? marks[i] : kNoBinding;
    if (mark >= 0 && static_cast<std::size_t>(mark) < bindings.size()) {
      out.push_back(named_line(store, bindings[static_cast<std::size_t>(mark)], form));
    } else if (mark != kContinues) {
      // A line the worker wrote with an OID of its own (endOfMibView) names it too.
      out.push_back(lines[i].rfind(u"Oid = ", 0) == 0
                        ? utf8_to_utf16(names::rename_oid_line(store, utf16_to_utf8(lines[i])))
                        : lines[i]);
    }
  }
  return out;
}

// The latest line of the active run that shows no binding: for a walk that
// broke off, its error line. Kept whether or not the run keeps its lines.
std::mutex g_ending_mutex;
std::u16string g_ending_line;

void note_ending_line(const BlockLines& read) {
  for (std::size_t i = read.lines.size(); i-- > 0;) {
    if (read.marks[i] != kNoBinding) continue;
    std::lock_guard<std::mutex> lock(g_ending_mutex);
    g_ending_line = read.lines[i];
    return;
  }
}

// A block's lines as the panes are to show them. In names form they are named
// where they are shown, on the window's thread: a window that shows blocks
// apart from the worker names them while the worker waits for its next answer.
struct ShownBlock {
  std::shared_ptr<const mib::Store> names;
  names::Form form;
  BlockLines read;

  std::vector<std::u16string> lines() && {
    return names ? named_lines(*names, read.lines, read.marks, read.bindings, form) : std::move(read.lines);
  }
};

// Keeps the block's lines (when the run keeps them) and answers the lines the
// panes show.
ShownBlock keep_block(std::u16string_view block) {
  BlockLines read = read_block(block);
  note_ending_line(read);
  if (!g_names.store && g_names_later.valid()) g_names.store = g_names_later.get();
  ShownBlock shown{g_names.store, g_names.form, {}};
  if (!g_keep_lines.load(std::memory_order_relaxed)) {
    shown.read = std::move(read);
    return shown;
  }
  shown.read.lines = read.lines;
  if (shown.names) {
    shown.read.marks = read.marks;
    shown.read.bindings = read.bindings;
  }
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  g_block_lines = read.lines;
  const auto base = static_cast<std::int64_t>(g_bindings.size());
  for (std::int64_t mark : read.marks) g_line_marks.push_back(mark >= 0 ? mark + base : mark);
  for (snmp::Vb& vb : read.bindings) g_bindings.push_back(std::move(vb));
  g_all_lines.insert(g_all_lines.end(), std::make_move_iterator(read.lines.begin()),
                     std::make_move_iterator(read.lines.end()));
  return shown;
}

// What a worker thread carries: its own copies of every argument.
struct WorkerPackage {
  enum class Kind { kV2c, kV3, kUnknownType, kCustom } kind = Kind::kUnknownType;
  ops::V2cWorker v2c = nullptr;
  ops::V3Worker v3 = nullptr;
  std::string address, port, community, timeout, oid;
  std::u16string masked_community;
  std::string auth_protocol, auth_user, auth_password, priv_protocol, priv_password;
  std::u16string request_type;
  std::shared_ptr<snmp::Cancel> cancel;
  std::function<void()> custom;  // kCustom: the whole worker, its inputs bound
};

void end_abnormally(const std::u16string& line) {
  // A worker that already called finish_run has handed the window back; a
  // new run may own it now, so nothing more may reach it from here.
  if (t_finished) return;
  (void)append_output(line);
  finish_run({});
}

void worker_thread(std::unique_ptr<WorkerPackage> p) {
  t_finished = false;
  const snmp::CancelScope watch_stop(p->cancel);
  try {
    switch (p->kind) {
      case WorkerPackage::Kind::kV2c:
        p->v2c(std::move(p->address), std::move(p->port), std::move(p->community), std::move(p->timeout),
               std::move(p->oid), &append_output, &finish_run, std::move(p->masked_community));
        break;
      case WorkerPackage::Kind::kV3:
        p->v3(std::move(p->address), std::move(p->port), std::move(p->community), std::move(p->timeout),
              std::move(p->oid), &append_output, &finish_run, std::move(p->masked_community),
              std::move(p->auth_protocol), std::move(p->auth_user), std::move(p->auth_password),
              std::move(p->priv_protocol), std::move(p->priv_password));
        break;
      case WorkerPackage::Kind::kCustom:
        p->custom();
        break;
      case WorkerPackage::Kind::kUnknownType:
        (void)append_output(u"Unknown request type \"" + p->request_type + u"\": no request was sent.");
        finish_run({});
        break;
    }
  } catch (const std::exception& e) {
    end_abnormally(u"The run ended with an internal error: " + ops::widen(e.what()));
  } catch (...) {
    end_abnormally(u"The run ended with an internal error.");
  }
  // A worker must end with finish_run; one that returned without it would
  // leave the window running for good.
  if (!t_finished) finish_run({});
  p.reset();
  std::vector<std::unique_ptr<WindowOps>> retired;
  {
    std::lock_guard<std::mutex> lock(g_retired_mutex);
    if (--g_live_workers == 0) retired.swap(g_retired);
  }
}

std::unique_ptr<WorkerPackage> make_package(const RequestSettings& s) {
  const WorkerTable& table = *g_table.load();
  auto p = std::make_unique<WorkerPackage>();
  const bool v1 = is_v1(s);
  // SNMPv1 runs the community workers' argument list, as SNMPv2c does.
  const bool v2c = is_v2c(s) || v1;
  const std::u16string& type = s.request_type;
  if (type == u"Get") {
    p->v2c = table.get;
    p->v3 = table.get_v3;
  } else if (type == u"Walk") {
    p->v2c = table.walk;
    p->v3 = table.walk_v3;
  } else if (type == u"GetBulk") {
    p->v2c = table.get_bulk;
    p->v3 = table.get_bulk_v3;
  } else if (type == u"GetNext") {
    p->v2c = table.get_next;
    p->v3 = table.get_next_v3;
  }
  if (v1) {
    // No GetBulk: validation refuses it before a worker is chosen.
    p->v2c = type == u"Get" ? table.get_v1 : type == u"GetNext" ? table.get_next_v1 : type == u"Walk" ? table.walk_v1
                                                                                                      : nullptr;
  }
  if ((v2c && p->v2c) || (!v2c && p->v3)) {
    p->kind = v2c ? WorkerPackage::Kind::kV2c : WorkerPackage::Kind::kV3;
  } else {
    p->kind = WorkerPackage::Kind::kUnknownType;
    p->request_type = type;
  }
  ops::Device device = device_of(s);
  p->address = std::move(device.address);
  p->port = std::move(device.port);
  // SNMPv1 and SNMPv2c send the community (with the context in front of it);
  // an SNMPv3 worker sends no community and gets the context alone in this
  // place, for the scoped PDU's contextName.
  p->community = std::move(device.community);
  p->timeout = std::move(device.timeout);
  // The worker gets the OID validation accepted, in plain dotted form; an
  // empty text (a Walk from the start) stays empty.
  if (const std::optional<snmp::Oid> oid = parse_oid_text(s.oid)) p->oid = oid->get_printable();
  p->masked_community = std::move(device.masked_community);
  p->auth_protocol = std::move(device.auth_protocol);
  p->auth_user = std::move(device.user_name);
  p->auth_password = std::move(device.auth_password);
  p->priv_protocol = std::move(device.priv_protocol);
  p->priv_password = std::move(device.priv_password);
  return p;
}

// Starts the worker on a new thread, detached at once. When no thread can be
// made, the window is put back to idle here, on its own thread.
void launch_worker(WindowOps& window, std::unique_ptr<WorkerPackage> package) {
  try {
    {
      std::lock_guard<std::mutex> lock(g_retired_mutex);
      ++g_live_workers;
    }
    if (g_thread_creation_fails.load()) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    std::thread(worker_thread, std::move(package)).detach();
  } catch (const std::system_error& e) {
    {
      std::lock_guard<std::mutex> lock(g_retired_mutex);
      --g_live_workers;
    }
    {
      std::lock_guard<std::mutex> lock(g_table_mutex);
      g_table_builder.reset();
      g_table_finished = nullptr;
    }
    show_block(window, keep_block(u"Could not start the request: " + ops::widen(e.what())).lines());
    show_idle(window);
  }
}

}  // namespace

void set_main_window(WindowOps* window) { g_window.store(window); }
WindowOps* main_window() { return g_window.load(); }

void retire_main_window(std::unique_ptr<WindowOps> window) {
  WindowOps* current = window.get();
  (void)g_window.compare_exchange_strong(current, nullptr);
  std::lock_guard<std::mutex> lock(g_retired_mutex);
  // A worker may have read the window before it stopped being the main one.
  if (g_live_workers > 0) g_retired.push_back(std::move(window));
}

namespace {

struct TableRun {
  TableShape shape;
  std::function<void(Table)> on_finished;
};

bool start(const RunOptions& options, std::optional<TableRun> table_run,
           std::optional<detail::CustomRun> custom = std::nullopt) {
  WindowOps* window = main_window();
  if (window == nullptr) return false;
  WindowOps& w = *window;
  const bool quiet = custom && custom->quiet;

  w.disable_inputs();
  if (!quiet) {
    w.set_visible(kSelectablePane, false);
    w.set_visible(kRunningPane, true);
    w.set_visible(kLineEditor, false);
  }

  RequestSettings settings = read_request_settings(w);
  if (options.request_type) settings.request_type = *options.request_type;
  if (table_run) {
    // A table is always walked, from the node asked for.
    settings.oid = ops::widen(mib::dotted(table_run->shape.start));
    settings.request_type = u"Walk";
  }
  if (custom) {
    settings.oid = custom->oid;
    settings.request_type = custom->request_type;
  }
  if (!validate(settings, w)) {
    w.enable_inputs();
    return false;
  }

  w.set_enabled(kStart, false);
  w.set_visible(kStart, false);
  w.set_enabled(kStop, true);
  w.set_visible(kStop, true);
  w.repaint();
  g_run_active.store(true);
  g_last_outcome.store(ops::RunOutcome::failed);

  std::unique_ptr<WorkerPackage> package = make_package(settings);
  package->cancel = snmp::Cancel::make();
  {
    std::lock_guard<std::mutex> lock(g_cancel_mutex);
    g_cancel = package->cancel;
  }
  if (custom) {
    package->kind = WorkerPackage::Kind::kCustom;
    package->custom = [work = std::move(custom->work), settings] { work(settings); };
  }
  {
    std::lock_guard<std::mutex> lock(g_table_mutex);
    if (table_run) {
      g_table_builder = std::make_shared<TableBuilder>(std::move(table_run->shape));
      g_table_finished = std::move(table_run->on_finished);
    } else {
      g_table_builder.reset();
      g_table_finished = nullptr;
    }
  }
  WalkRecorder recorder;
  if (settings.request_type == u"Walk") {
    std::lock_guard<std::mutex> lock(g_recorder_mutex);
    recorder = g_recorder;
  }
  if (recorder.started) recorder.started();
  ops::set_walk_observer(table_run || recorder.bindings ? &observe_walk : nullptr);
  ops::WalkOptions walk_options;
  walk_options.subtree_only = options.subtree_only && !table_run;
  ops::set_walk_options(walk_options);
  (void)take_run_failure();
  ops::set_failure_note(&note_run_failure);

  g_quiet.store(quiet);
  {
    std::lock_guard<std::mutex> lock(g_ending_mutex);
    g_ending_line.clear();
  }
  if (!quiet) {
    w.clear_panes();
    std::lock_guard<std::mutex> lock(g_lines_mutex);
    g_all_lines.clear();
    g_line_marks.clear();
    g_bindings.clear();
  }
  g_keep_lines.store(options.keep_lines);
  g_names = {options.names, options.names_form};
  g_names_later = options.names_later;
  g_collect_bindings.store(g_names.store != nullptr || g_names_later.valid() || options.keep_lines);
  ops::set_binding_observer(&observe_binding);
  if (!quiet && !options.heading.empty()) show_block(w, keep_block(options.heading).lines());
  if (options.pause_before_worker) std::this_thread::sleep_for(std::chrono::milliseconds(100));

  launch_worker(w, std::move(package));
  return true;
}

}  // namespace

void start_run() { start_run(RunOptions{}); }

void start_run(const RunOptions& options) { start(options, std::nullopt); }

void start_table_run(TableShape shape, std::function<void(Table table)> on_finished, const RunOptions& options) {
  start(options, TableRun{std::move(shape), std::move(on_finished)});
}

bool detail::start_custom_run(CustomRun run, const RunOptions& options) {
  return start(options, std::nullopt, std::move(run));
}

void set_walk_recorder(WalkRecorder recorder) {
  std::lock_guard<std::mutex> lock(g_recorder_mutex);
  g_recorder = std::move(recorder);
}

void request_stop() {
  {
    // A request waiting for its answer ends its wait now.
    std::lock_guard<std::mutex> lock(g_cancel_mutex);
    g_stop_requested.store(true);
    if (g_cancel) g_cancel->trigger();
  }
  if (WindowOps* w = main_window()) {
    w->set_enabled(kStop, false);
    w->set_enabled(kStart, false);
  }
}

bool append_output(std::u16string block) {
  ShownBlock shown = keep_block(block);
  bool window_there = false;
  if (WindowOps* w = main_window()) {
    // One trip to the window's thread for the whole block, which the worker
    // need not wait for; the blocks reach the panes in their order, and
    // finish_run's trip comes after them. A block without lines shows
    // nothing, but the trip still tells whether the window is there.
    window_there = w->post_to_window_thread([w, shown = std::move(shown)]() mutable {
      const std::vector<std::u16string> lines = std::move(shown).lines();
      if (!lines.empty()) show_block(*w, lines);
    });
  }
  bool stop = false;
  {
    std::lock_guard<std::mutex> lock(g_cancel_mutex);
    stop = g_stop_requested.exchange(false);
    if (stop && g_cancel) g_cancel->reset();
  }
  // Without a window nobody can read further output: tell the worker to stop.
  return stop || !window_there;
}

void finish_run(std::u16string /*text*/) {
  t_finished = true;
  g_last_outcome.store(ops::take_run_outcome());
  std::shared_ptr<TableBuilder> builder;
  std::function<void(Table)> table_finished;
  {
    std::lock_guard<std::mutex> lock(g_table_mutex);
    builder = std::move(g_table_builder);
    table_finished = std::move(g_table_finished);
    g_table_builder.reset();
    g_table_finished = nullptr;
  }
  WindowOps* w = main_window();
  const std::u16string failure = take_run_failure();
  const auto idle = [w, &builder, &table_finished, &failure] {
    // The table goes first: once the window is idle a new run may start.
    // Whatever becomes of it, the window returns to idle.
    if (builder && table_finished) {
      try {
        Table table = builder->table();
        const ops::RunOutcome outcome = g_last_outcome.load();
        if (outcome == ops::RunOutcome::stopped) {
          set_table_end(table, Table::End::stopped);
        } else if (outcome == ops::RunOutcome::failed) {
          std::lock_guard<std::mutex> lock(g_ending_mutex);
          set_table_end(table, Table::End::failed, g_ending_line);
        }
        table_finished(std::move(table));
      } catch (const std::exception& e) {
        g_last_outcome.store(ops::RunOutcome::failed);
        show_block(*w, keep_block(u"The table could not be built: " + ops::widen(e.what())).lines());
      }
    }
    if (!failure.empty()) w->show_failure_reason(failure);
    show_idle(*w);
  };
  if (w == nullptr || !w->on_window_thread(idle)) g_run_active.store(false);
}

std::vector<std::u16string> all_lines() {
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  return g_all_lines;
}

std::vector<std::u16string> all_lines_named(const mib::Store& store, names::Form form) {
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  return named_lines(store, g_all_lines, g_line_marks, g_bindings, form);
}

std::optional<snmp::Vb> line_binding(std::size_t line) {
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  if (line >= g_line_marks.size() || g_line_marks[line] < 0) return std::nullopt;
  return g_bindings[static_cast<std::size_t>(g_line_marks[line])];
}

std::optional<snmp::Vb> line_binding(std::size_t line, std::u16string_view text) {
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  if (line >= g_line_marks.size() || g_line_marks[line] < 0 || g_all_lines[line] != text) return std::nullopt;
  return g_bindings[static_cast<std::size_t>(g_line_marks[line])];
}

std::optional<snmp::Vb> named_line_binding(std::size_t row) {
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  // A binding's further lines have no row of their own in names form.
  std::size_t shown = 0;
  for (const std::int64_t mark : g_line_marks) {
    if (mark == kContinues) continue;
    if (shown++ != row) continue;
    if (mark < 0) return std::nullopt;
    return g_bindings[static_cast<std::size_t>(mark)];
  }
  return std::nullopt;
}

std::vector<std::u16string> block_lines() {
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  return g_block_lines;
}

bool stop_requested() { return g_stop_requested.load(); }
void clear_stop_requested() { g_stop_requested.store(false); }

bool run_active() { return g_run_active.load(); }

ops::RunOutcome last_run_outcome() { return g_last_outcome.load(); }

const WorkerTable& default_worker_table() { return kDefaultTable; }

void set_worker_table_for_testing(const WorkerTable& table) {
  g_test_table = table;
  g_table.store(&g_test_table);
}

void reset_worker_table_for_testing() { g_table.store(&kDefaultTable); }

void set_thread_creation_fails_for_testing(bool fails) { g_thread_creation_fails.store(fails); }

}  // namespace run
