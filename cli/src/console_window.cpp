#include "cli/console_window.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string_view>
#include <utility>

#include "cli/text.h"
#include "run/controls.h"

namespace cli {
namespace {

// Blocks that may wait for the writing thread before a worker waits for it.
constexpr std::size_t kMaxWaitingBlocks = 16;
// The writing thread takes the waiting blocks together: when half that many
// wait, when a worker waits for a group, or after this long at the latest.
// One wake-up for many blocks costs far less than one for each.
constexpr std::size_t kWakeAt = kMaxWaitingBlocks / 2;
constexpr auto kLongestDelay = std::chrono::milliseconds(10);
// Blocks that follow one another quickly are written together: a block that
// comes within kHoldFor of the last write waits for the next ones, at most
// that long, or until kHoldBytes wait (or the run waits for an answer, or
// ends). A block after a quiet spell is written at once.
constexpr auto kHoldFor = std::chrono::milliseconds(20);
constexpr std::size_t kHoldBytes = 64 * 1024;

template <std::size_t N>
bool starts_with_any(std::u16string_view line, const std::u16string_view (&starts)[N]) {
  for (const std::u16string_view start : starts) {
    if (line.substr(0, start.size()) == start) return true;
  }
  return false;
}

// The lines of a walk that went as it should: header, community, security,
// bindings, end and totals. Every other line tells of a problem.
bool is_walk_line(std::u16string_view line) {
  static constexpr std::u16string_view kUsual[] = {u"Oid = ",         u"SNMP++ snmpWalk to ", u"Community=",
                                                   u"securityName= ", u"End of MIB Reached",  u"Total # of "};
  return starts_with_any(line, kUsual);
}

// Lines that tell of a walk that broke off, even in the block of its last
// bindings: its error line, and the line of a table that grew too large.
bool is_walk_problem(std::u16string_view line) {
  static constexpr std::u16string_view kProblems[] = {u"SNMP++ snmpWalk Error, ", u"Table stopped: "};
  return starts_with_any(line, kProblems);
}

}  // namespace

ConsoleWindow::ConsoleWindow(run::RequestSettings fields, std::FILE* out, std::FILE* err,
                             std::function<void()> on_finished, std::function<void()> on_write_failed)
    : fields_(std::move(fields)),
      out_(out),
      err_(err),
      on_finished_(std::move(on_finished)),
      on_write_failed_(std::move(on_write_failed)) {}

ConsoleWindow::~ConsoleWindow() {
  {
    std::lock_guard lock(queue_mutex_);
    closing_ = true;
  }
  queue_changed_.notify_all();
  if (writer_.joinable()) writer_.join();
  std::lock_guard lock(state_);
  write_held();
}

std::u16string ConsoleWindow::read_text(int control) { return run::field_text(fields_, control); }

void ConsoleWindow::warn(const std::u16string& text) {
  const std::string line = utf16_to_utf8(text) + '\n';
  std::lock_guard lock(state_);
  write_held();
  ++warnings_;
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
}

void ConsoleWindow::show_failure_reason(const std::u16string& sentence) {
  const std::string line = "snmp-browser-cli: " + utf16_to_utf8(sentence) + '\n';
  std::lock_guard lock(state_);
  write_held();
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
}

void ConsoleWindow::set_enabled(int, bool) {}
void ConsoleWindow::set_visible(int, bool) {}
void ConsoleWindow::repaint() {}

void ConsoleWindow::clear_panes() {
  std::lock_guard lock(state_);
  selectable_count_ = 0;
  running_count_ = 0;
}

int ConsoleWindow::pane_count(int pane) {
  std::lock_guard lock(state_);
  if (pane == run::kSelectablePane) return selectable_count_;
  if (pane == run::kRunningPane) return running_count_;
  return 0;
}

bool ConsoleWindow::add_pane_line(int pane, const std::u16string& line) {
  std::lock_guard lock(state_);
  if (pane == run::kRunningPane) {
    ++running_count_;
    return true;
  }
  if (pane != run::kSelectablePane) return false;
  add_selectable_line(line, ops::LineKind::text);
  return true;
}

void ConsoleWindow::add_pane_lines(int pane, std::span<const ops::Line> lines) {
  std::lock_guard lock(state_);
  if (pane == run::kRunningPane) {
    running_count_ += static_cast<int>(lines.size());
    return;
  }
  if (pane != run::kSelectablePane) return;
  for (const ops::Line& line : lines) add_selectable_line(line.text, line.kind);
}

void ConsoleWindow::add_selectable_line(std::u16string_view line, ops::LineKind kind) {
  ++selectable_count_;
  if (table_mode_) {
    // A value that spans lines goes on after its binding line, in the same
    // block; a problem comes in a block of its own, or before the header.
    bool problem = false;
    if (kind != ops::LineKind::text) {
      problem = ops::is_problem(kind);
    } else {
      if (line.substr(0, 6) == u"Oid = ") after_binding_ = true;
      problem = !is_walk_line(line) && (!after_binding_ || is_walk_problem(line));
    }
    if (problem) {
      const std::string text = utf16_to_utf8(line) + '\n';
      std::fwrite(text.data(), 1, text.size(), err_);
      std::fflush(err_);
    }
    return;
  }
  // Every kept line reaches both panes; the selectable one stands for the terminal.
  // Inside a group the lines wait in pending_ for the group's end; a group
  // with a line to print counts even once output has failed, so that each
  // such block asks for a stop again.
  if (in_group_) group_printed_ = true;
  if (!output_ok_) return;
  std::string& into = in_group_ ? pending_ : scratch_;
  if (!in_group_) scratch_.clear();
  append_as_utf8(into, line);
  into.push_back('\n');
  if (!in_group_) output_ok_ = write_out(scratch_);
}

bool ConsoleWindow::write_out(const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out_) == text.size() && std::fflush(out_) == 0) return true;
  output_error_ = errno != 0 ? errno : EIO;
  return false;
}

void ConsoleWindow::select_pane_line(int, int) {}
void ConsoleWindow::scroll_pane_to_bottom(int) {}
void ConsoleWindow::disable_inputs() {}

void ConsoleWindow::enable_inputs() {
  {
    std::lock_guard lock(state_);
    write_held();
    // A refused Start enables the inputs too, right after its warnings.
    if (warnings_ > 0) return;
  }
  if (on_finished_) on_finished_();
}

bool ConsoleWindow::on_window_thread(const std::function<void()>& f) {
  std::unique_lock lock(queue_mutex_);
  // Before the first posted block, and on the writing thread itself, the
  // group runs here; else after the blocks posted before it.
  if (!writer_.joinable() || std::this_thread::get_id() == writer_.get_id()) {
    lock.unlock();
    run_group(f);
    return true;
  }
  bool done = false;
  std::condition_variable ran;
  queue_.push_back([this, &f, &done, &ran] {
    run_group(f);
    std::lock_guard finished(queue_mutex_);
    done = true;
    ran.notify_all();
  });
  queue_changed_.notify_all();
  ran.wait(lock, [&] { return done; });
  return true;
}

void ConsoleWindow::write_apart(bool on) {
  std::lock_guard lock(queue_mutex_);
  write_apart_ = on;
}

bool ConsoleWindow::post_to_window_thread(std::function<void()> f) {
  std::unique_lock lock(queue_mutex_);
  if (!write_apart_ || std::this_thread::get_id() == writer_.get_id()) {
    lock.unlock();
    run_group(f);
    return true;
  }
  // Output that can no longer be written needs no more blocks: the worker is
  // told at once, as when a window is gone.
  if (!output_ok()) return false;
  if (!writer_.joinable()) writer_ = std::thread([this] { write_blocks(); });
  queue_changed_.wait(lock, [this] { return queue_.size() < kMaxWaitingBlocks; });
  queue_.push_back([this, f = std::move(f)] { run_group(f); });
  if (queue_.size() == kWakeAt) queue_changed_.notify_all();
  return true;
}

void ConsoleWindow::write_blocks() {
  std::unique_lock lock(queue_mutex_);
  for (;;) {
    if (queue_.empty()) {
      if (closing_) return;
      queue_changed_.wait_for(lock, kLongestDelay);
      continue;
    }
    std::function<void()> f = std::move(queue_.front());
    // Only a full queue has a worker waiting.
    if (queue_.size() == kMaxWaitingBlocks) queue_changed_.notify_all();
    queue_.pop_front();
    lock.unlock();
    f();
    lock.lock();
  }
}

void ConsoleWindow::run_group(const std::function<void()>& f) {
  std::lock_guard lock(window_thread_);
  {
    std::lock_guard state(state_);
    in_group_ = true;
    group_printed_ = false;
    pending_.clear();
    after_binding_ = false;  // each group is one block of lines
  }
  f();
  bool failed = false;
  {
    std::lock_guard state(state_);
    in_group_ = false;
    if (output_ok_ && !pending_.empty()) {
      held_ += pending_;
      const auto now = std::chrono::steady_clock::now();
      if (!hold_ || held_.size() >= kHoldBytes || now - last_write_ >= kHoldFor) write_held();
    }
    pending_.clear();
    // Output that can no longer be written ends the run as Stop would; a stop
    // consumed by a block whose answer was ignored is raised again by the next.
    failed = (group_printed_ && !output_ok_) || keep_stopping_;
  }
  if (failed && on_write_failed_) on_write_failed_();
}

void ConsoleWindow::keep_stopping() {
  std::lock_guard lock(state_);
  keep_stopping_ = true;
}

void ConsoleWindow::set_table_mode(bool on) {
  std::lock_guard lock(state_);
  table_mode_ = on;
}

void ConsoleWindow::print_text(const std::string& text) {
  std::lock_guard lock(state_);
  write_held();
  if (output_ok_) output_ok_ = write_out(text);
}

void ConsoleWindow::hold_quick_blocks(bool on) {
  std::lock_guard lock(state_);
  hold_ = on;
}

void ConsoleWindow::idle() {
  std::lock_guard lock(state_);
  write_held();
}

void ConsoleWindow::write_held() {
  if (held_.empty()) return;
  if (output_ok_) output_ok_ = write_out(held_);
  held_.clear();
  last_write_ = std::chrono::steady_clock::now();
}

int ConsoleWindow::warnings() const {
  std::lock_guard lock(state_);
  return warnings_;
}

bool ConsoleWindow::output_ok() const {
  std::lock_guard lock(state_);
  return output_ok_;
}

int ConsoleWindow::output_error() const {
  std::lock_guard lock(state_);
  return output_error_;
}

}  // namespace cli
