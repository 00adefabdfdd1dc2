/*
 * Keeps what a worker hands to its two callbacks in one file-wide record, as the callbacks take no
 * argument that could say whose run they serve. capture_run empties the record, lets its caller
 * start the worker and returns a copy, so only one capture may run at a time. outcome_of goes
 * another way: it runs the engine with a sink of its own and leaves the record alone.
 */
#include "v2c_capture.h"

#include <mutex>

#include "ops/result_lines.h"
#include "recording_window.h"

namespace opstest {
namespace {

std::mutex g_mutex;
Captured g_captured;
int g_stop_on_call = 0;

bool capture_append(std::u16string block) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_captured.finish_calls > 0) g_captured.call_after_finish = true;
  g_captured.blocks.push_back(std::move(block));
  // The block is kept before the count is compared: with 2, the second block is stored and answers
  // true. 0 never matches, as the size is at least 1 here.
  return static_cast<int>(g_captured.blocks.size()) == g_stop_on_call;
}

void capture_finish(std::u16string) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_captured.finish_calls > 0) g_captured.call_after_finish = true;
  ++g_captured.finish_calls;
}

}  // namespace

std::string Captured::text() const {
  std::string all;
  for (const auto& b : blocks) all += testsupport::narrow(b);
  return all;
}

std::vector<std::string> Captured::texts() const { return testsupport::narrow(blocks); }

Captured capture_run(int stop_on_call, const std::function<void(ops::AppendOutput, ops::FinishRun)>& run) {
  {
    // Released before the run, because the callbacks lock the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_captured = Captured{};
    g_stop_on_call = stop_on_call;
  }
  run(&capture_append, &capture_finish);
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_captured;
}

Captured run_v2c(ops::V2cWorker worker, const std::string& address, const std::string& port,
                 const std::string& oid, const std::string& timeout, int stop_on_call,
                 const std::string& community, const std::u16string& masked) {
  return capture_run(stop_on_call, [&](ops::AppendOutput append, ops::FinishRun finish) {
    worker(address, port, community, timeout, oid, append, finish, masked);
  });
}

ops::RunOutcome outcome_of(const ops::RunDescription& description) {
  struct Sink final : ops::LineWriter {
    bool deliver(ops::Block&) override { return false; }
    void finished(const ops::Outcome& o) override { outcome = o.result; }
    // What the caller gets if the engine never calls finished.
    ops::RunOutcome outcome = ops::RunOutcome::stopped;
  } sink;
  ops::run(description, sink);
  return sink.outcome;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> binding_oids(const std::string& text) {
  std::vector<std::string> oids;
  for (const auto& line : lines_of(text)) {
    if (line.rfind("Oid = ", 0) != 0) continue;
    // "Oid = 1.3.6  Value = x" has its double space at 11, so 5 characters are taken from 6.
    const std::size_t end = line.find("  ", 6);
    oids.push_back(line.substr(6, end == std::string::npos ? std::string::npos : end - 6));
  }
  return oids;
}

}  // namespace opstest
