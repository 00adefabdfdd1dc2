#include "cli/terminal.h"

#include <cerrno>
#include <utility>

#include "present/utf.h"
#include "run/named_lines.h"

namespace cli {
namespace {

// Blocks that may wait for the writing thread before the run waits for it.
constexpr std::size_t kMaxWaitingBlocks = 16;
// The writing thread takes the waiting blocks together: when half that many
// wait, or after this long at the latest. One wake-up for many blocks costs
// far less than one for each.
constexpr std::size_t kWakeAt = kMaxWaitingBlocks / 2;
constexpr auto kLongestDelay = std::chrono::milliseconds(10);
// Blocks that follow one another quickly are written together: a block that
// comes within kHoldFor of the last write waits for the next ones, at most
// that long, or until kHoldBytes wait (or the run waits for an answer, or
// ends). A block after a quiet spell is written at once.
constexpr auto kHoldFor = std::chrono::milliseconds(20);
constexpr std::size_t kHoldBytes = 64 * 1024;

void append_line(std::string& into, std::u16string_view line) {
  present::append_utf8_lone_surrogates_replaced(into, line);
  into.push_back('\n');
}

}  // namespace

Terminal::Terminal(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

Terminal::~Terminal() {
  {
    std::lock_guard lock(queue_mutex_);
    closing_ = true;
  }
  queue_changed_.notify_all();
  if (writer_.joinable()) writer_.join();
  std::lock_guard lock(state_);
  write_held();
}

void Terminal::hold_quick_blocks(bool on) {
  std::lock_guard lock(state_);
  hold_ = on;
}

void Terminal::write_apart(bool on) {
  std::lock_guard lock(queue_mutex_);
  write_apart_ = on;
}

bool Terminal::write_block(std::function<BlockText()> make) {
  std::unique_lock lock(queue_mutex_);
  if (!write_apart_ || std::this_thread::get_id() == writer_.get_id()) {
    lock.unlock();
    const BlockText text = make();
    std::lock_guard state(state_);
    write_text(text);
    return output_ok_;
  }
  // Output that can no longer be written needs no more blocks.
  if (!output_ok()) return false;
  if (!writer_.joinable()) writer_ = std::thread([this] { write_blocks(); });
  queue_changed_.wait(lock, [this] { return queue_.size() < kMaxWaitingBlocks; });
  queue_.push_back(std::move(make));
  if (queue_.size() == kWakeAt) queue_changed_.notify_all();
  return true;
}

void Terminal::write_blocks() {
  std::unique_lock lock(queue_mutex_);
  for (;;) {
    if (queue_.empty()) {
      if (closing_) return;
      queue_changed_.wait_for(lock, kLongestDelay);
      continue;
    }
    std::function<BlockText()> make = std::move(queue_.front());
    queue_.pop_front();
    ++writing_;
    // Only a full queue had the run waiting.
    queue_changed_.notify_all();
    lock.unlock();
    const BlockText text = make();
    {
      std::lock_guard state(state_);
      write_text(text);
    }
    lock.lock();
    --writing_;
    queue_changed_.notify_all();
  }
}

void Terminal::drain() {
  {
    std::unique_lock lock(queue_mutex_);
    if (writer_.joinable()) {
      queue_changed_.notify_all();
      queue_changed_.wait(lock, [this] { return queue_.empty() && writing_ == 0; });
    }
  }
  std::lock_guard state(state_);
  write_held();
}

void Terminal::print(const std::string& text) {
  drain();
  std::lock_guard state(state_);
  if (output_ok_) output_ok_ = write_out(text);
}

void Terminal::error_line(const std::string& line) {
  drain();
  std::lock_guard state(state_);
  write_text({{}, line + '\n'});
}

void Terminal::idle() {
  std::lock_guard state(state_);
  write_held();
}

void Terminal::write_text(const BlockText& text) {
  if (!text.err.empty()) {
    write_held();
    std::fwrite(text.err.data(), 1, text.err.size(), err_);
    std::fflush(err_);
  }
  if (text.out.empty() || !output_ok_) return;
  held_ += text.out;
  const auto now = std::chrono::steady_clock::now();
  if (!hold_ || held_.size() >= kHoldBytes || now - last_write_ >= kHoldFor) write_held();
}

void Terminal::write_held() {
  if (held_.empty()) return;
  if (output_ok_) output_ok_ = write_out(held_);
  held_.clear();
  last_write_ = std::chrono::steady_clock::now();
}

bool Terminal::write_out(const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out_) == text.size() && std::fflush(out_) == 0) return true;
  output_error_ = errno != 0 ? errno : EIO;
  return false;
}

bool Terminal::output_ok() const {
  std::lock_guard state(state_);
  return output_ok_;
}

int Terminal::output_error() const {
  std::lock_guard state(state_);
  return output_error_;
}

TextSink::TextSink(Terminal& terminal, StopSwitch& stop, RunShow show)
    : LineWriter(show.names.valid()), terminal_(terminal), stop_(stop), show_(std::move(show)) {}

void TextSink::walk_bindings(std::span<const snmp::Vb> bindings) {
  LineWriter::walk_bindings(bindings);
  if (show_.record) show_.record(bindings);
  if (show_.table) show_.table->add(bindings);
}

ops::Flow TextSink::hand_over() {
  if (!show_.table) return LineWriter::hand_over();
  // A table that can take no more says why after the answer's lines.
  if (std::u16string limit = show_.table->take_limit_line(); !limit.empty()) add_line(ops::LineKind::limit, limit);
  return show_.table->after_hand_over(LineWriter::hand_over());
}

void TextSink::finished(const ops::Outcome& outcome) {
  outcome_ = outcome;
  if (outcome.reason.empty()) return;
  (void)terminal_.write_block([line = "snmp-browser-cli: " + present::utf8_lone_surrogates_replaced(outcome.reason)] {
    return BlockText{{}, line + '\n'};
  });
}

bool TextSink::deliver(ops::Block& block) {
  lines_.clear();
  ops::split_lines(block, lines_);
  for (std::size_t i = lines_.size(); i-- > 0;) {
    if (lines_[i].binding != ops::kNoBinding) continue;
    ending_ = lines_[i].text;
    break;
  }
  bool written = true;
  if (!lines_.empty() && !show_.names.valid() && !show_.table) {
    // The lines as they are: made here, at once.
    BlockText text;
    for (const ops::Line& line : lines_) append_line(text.out, line.text);
    written = terminal_.write_block([text = std::move(text)]() mutable { return std::move(text); });
  } else if (!lines_.empty()) {
    // In names form, and for a table, the lines are made where they are
    // written (apart from the run, when the terminal writes apart).
    written = terminal_.write_block([block = std::move(block), names = show_.names, form = show_.form,
                                     table = show_.table != nullptr] {
      std::vector<ops::Line> lines;
      ops::split_lines(block, lines);
      std::vector<run::NamedLine> named;
      if (names.valid()) {
        named = run::named_lines(block, lines, *names.get(), form);
      } else {
        for (const ops::Line& line : lines) named.push_back({std::u16string(line.text), line.kind, line.binding});
      }
      BlockText text;
      for (const run::NamedLine& line : named) {
        // A table shows its rows at the end: of the lines, only those that
        // tell of a problem, on standard error.
        if (!table) append_line(text.out, line.text);
        else if (ops::is_problem(line.kind)) append_line(text.err, line.text);
      }
      return text;
    });
  }
  // Output that can no longer be written ends the run as Stop would.
  if (!written) stop_.raise();
  return stop_.raised();
}

}  // namespace cli
