// Runs a worker on the calling thread with callbacks that keep every handed
// block exactly as written (no splitting, no trimming).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ops/outcome.h"
#include "ops/run.h"
#include "ops/worker.h"

namespace opstest {

struct Captured {
  std::vector<std::u16string> blocks;  // every append_output text, in order
  int finish_calls = 0;
  bool call_after_finish = false;  // a callback reached after finish_run
  // Everything handed over, joined, as UTF-8 (the tests' texts are ASCII).
  std::string text() const;
  // The blocks as UTF-8.
  std::vector<std::string> texts() const;
};

// Runs `run` with the capturing callbacks and returns what they kept. The n-th
// append_output call (1-based) answers "stop requested"; 0: never.
Captured capture_run(int stop_on_call, const std::function<void(ops::AppendOutput, ops::FinishRun)>& run);

// The n-th append_output call (1-based) answers "stop requested"; 0: never.
Captured run_v2c(ops::V2cWorker worker, const std::string& address, const std::string& port,
                 const std::string& oid, const std::string& timeout = "1", int stop_on_call = 0,
                 const std::string& community = "public", const std::u16string& masked = u"p*******");

// How the run of `description` ends, as the run engine tells its sink (the
// classic workers' callbacks do not carry it).
ops::RunOutcome outcome_of(const ops::RunDescription& description);

// The OIDs of the "Oid = X  ..." lines of a text, in order.
std::vector<std::string> binding_oids(const std::string& text);
// Lines of a text cut at line feeds (a last empty piece dropped).
std::vector<std::string> lines_of(const std::string& text);

}  // namespace opstest
