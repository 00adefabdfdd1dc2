// One question to many devices at once: a Get, GetNext, GetBulk or Walk run
// on each, at most `at_once` side by side, each device's run its own (one
// device's failure is its own and never stops the others).
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ops/result_lines.h"
#include "ops/run.h"
#include "snmp/cancel.h"

namespace fleet {

inline constexpr int kDefaultAtOnce = 16;
inline constexpr int kMostAtOnce = 256;

// A device as the question reaches it: its label (a saved device's name, or
// the address as given) and how it is reached.
struct Member {
  std::string label;
  ops::Device device;
};

struct Question {
  ops::Request request = ops::Request::get;
  // Dotted OIDs: each a binding of one Get (or GetNext, GetBulk); a walk's
  // start (empty: from the beginning of the MIB).
  std::vector<std::string> oids;
  ops::WalkOptions walk;
  int at_once = kDefaultAtOnce;
  // Stop: every run ends at once, none starts.
  std::shared_ptr<snmp::Cancel> cancel;
};

// Told from the runs' threads; the calls for one member come from one thread
// in order, those for different members at the same time.
class AskSink {
 public:
  virtual ~AskSink() = default;
  // A block of the member's result lines, as one run hands them over.
  virtual void lines(std::size_t member, const ops::Block& block) = 0;
  // The answer of a Get, GetNext or GetBulk.
  virtual void answer(std::size_t, const snmp::Pdu&) {}
  // The bindings of one walk answer.
  virtual void walk_bindings(std::size_t, std::span<const snmp::Vb>) {}
  virtual void finished(std::size_t member, const ops::Outcome& outcome) = 0;
};

struct AskSummary {
  std::size_t answered = 0;
  std::size_t failed = 0;  // no answer, an error, nothing sent
  std::size_t stopped = 0;
  std::size_t not_started = 0;  // Stop came before their turn
};

// Runs the question on every member; returns when all are over.
AskSummary ask_all(const std::vector<Member>& members, const Question& question, AskSink& sink);

}  // namespace fleet
