/*
 * Runs one question against many devices from a pool of threads. The threads draw member numbers
 * from a shared counter, and each run writes to its own MemberSink, which passes lines and answers
 * on to the common AskSink under that number. The tallies are shared under a mutex, and ask_all
 * returns them once all threads have joined.
 */
#include "fleet/ask.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace fleet {
namespace {

// One member's run: its lines and answers go to the sink under its number.
class MemberSink final : public ops::LineWriter {
 public:
  MemberSink(std::size_t member, AskSink& sink) : member_(member), sink_(sink) {}
  void answer(const snmp::Pdu& answer) override {
    sink_.answer(member_, answer);
    LineWriter::answer(answer);
  }
  void walk_bindings(std::span<const snmp::Vb> bindings) override {
    sink_.walk_bindings(member_, bindings);
    LineWriter::walk_bindings(bindings);
  }
  // Only keeps the outcome; ask_all reports it to the sink after ops::run has returned.
  void finished(const ops::Outcome& outcome) override {
    LineWriter::finished(outcome);
    outcome_ = outcome;
  }
  const ops::Outcome& outcome() const { return outcome_; }

 protected:
  bool deliver(ops::Block& block) override {
    if (!block.empty()) sink_.lines(member_, block);
    return false;
  }

 private:
  std::size_t member_;
  AskSink& sink_;
  ops::Outcome outcome_;
};

}  // namespace

AskSummary ask_all(const std::vector<Member>& members, const Question& q, AskSink& sink) {
  AskSummary summary;
  std::mutex mu;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= members.size()) return;
      // After a stop the threads still draw the remaining numbers, so each is counted in
      // not_started; the sink hears nothing of these members.
      if (q.cancel && q.cancel->triggered()) {
        const std::lock_guard lock(mu);
        ++summary.not_started;
        continue;
      }
      ops::RunDescription d;
      d.device = members[i].device;
      d.request = q.request;
      d.walk = q.walk;
      d.cancel = q.cancel;
      // A walk uses only the first OID, or an empty one if none is given.
      if (q.oids.size() == 1 || q.request == ops::Request::walk) {
        d.oid = q.oids.empty() ? std::string() : q.oids.front();
      } else {
        for (const std::string& oid : q.oids) d.bindings.emplace_back(snmp::Oid(oid));
      }
      MemberSink one(i, sink);
      ops::run(d, one);
      // Called without the lock, so a slow sink does not hold up the other threads' tallies.
      sink.finished(i, one.outcome());
      const std::lock_guard lock(mu);
      switch (one.outcome().result) {
        case ops::RunOutcome::answered: ++summary.answered; break;
        case ops::RunOutcome::stopped: ++summary.stopped; break;
        default: ++summary.failed; break;
      }
    }
  };
  // at_once is clamped first: 0 gives one thread, 500 with 40 members gives 40. With no members no
  // thread starts and the summary stays zero.
  const std::size_t threads =
      std::min<std::size_t>(members.size(), static_cast<std::size_t>(std::clamp(q.at_once, 1, kMostAtOnce)));
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  return summary;
}

}  // namespace fleet
