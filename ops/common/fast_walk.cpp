// The fast walk. The OID space after the start is cut into parts, each
// (after, last]: it holds the objects after `after` up to and including
// `last` (the last part has no end), so that the parts together are exactly
// the walk. Each part walks on its own with GetBulk requests; several parts
// have a request in flight at once, at most the cap, over one socket.
//
// Splitting: a part that has had an answer can be split at the subtrees that
// follow its position, the ones the MIB store knows and the next number of
// each arc of its position (which reaches a table's next column, or the next
// enterprise, without a MIB), down to its end. One GetNext asks for the first
// object after every new boundary at once: it shows which new parts are
// empty, and is the first object of the others. A part is split whenever a
// request could go out and no part is left to send it, so a part that turns
// out large is split again while the walk runs.
//
// Order: only the first part that is not done (the head) hands its lines
// over as they come; the parts after it keep theirs until it is done. A part
// that meets an ending (the end of the view, a failed request, a report, a
// broken answer, the end of the subtree) ends the whole walk once it is the
// head, after its lines before the ending: the lines are those of the plain
// walk of the same data, which would have ended there.
//
// Bulk size: from max_repetitions, doubled after each answer that came back
// complete and in time, up to what the device has shown it sends (an answer
// cut short) and what keeps an answer within 60 KiB by the part's own bytes
// per object. tooBig halves it at once, down to 10, then GetNext.
//
// In flight: one request at first, then twice as many, and so on up to the
// most allowed, as long as each step brings the objects in at least 1.3
// times as fast, measured over a round of answers once the bulk size has
// settled; the step that does not pay is taken back, and the count stays.
// On a slow link each step pays; on a fast one the agent sets the pace, and
// requests side by side only make it work harder.
//
// Kindness: a request that times out while others were in flight halves the
// cap (once per round of time-outs) and is sent again when the cap allows,
// without using up its retries; the cap grows back by one after a run of
// answers in time, never to where time-outs began. Only a request that was
// alone in flight for its whole wait uses its retries, and then fails as the
// plain walk's would. SNMPv3: the first request goes alone (the run's
// discovery), the others after it share what it learnt. A device with
// several addresses gets its first request the blocking way, which finds
// the address that answers.
#include "fast_walk.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <iterator>
#include <limits>
#include <list>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "snmp/status.h"

namespace ops {

namespace {

using Arcs = std::vector<std::uint32_t>;
using Clock = std::chrono::steady_clock;

constexpr int kMinBulk = 10;            // where a shrinking bulk size stops before GetNext
constexpr int kMaxBulk = 2000;          // the most any GetBulk of a fast walk asks for
constexpr std::size_t kSizeCeiling = 60 * 1024;  // what an answer is kept within
constexpr std::size_t kMaxPoints = 48;  // new boundaries one split (one GetNext) asks about
constexpr std::size_t kMaxParts = 4096;
constexpr std::size_t kMaxHeld = 200000;  // bindings held for parts waiting their turn
constexpr std::size_t kBlock = 256;     // the most bindings one hand-over carries from a waiting part
constexpr int kStreakPerStep = 8;       // answers in time, times the cap, before the cap grows by one
constexpr int kRoundAnswers = 8;        // answers, times the count in flight, that measure the pace
constexpr double kPays = 1.3;           // how much faster a step up must bring the objects in

struct Ending {
  WalkEnd end = WalkEnd::failed;
  int status = 0;
  snmp::Pdu answer;  // failed: the Pdu as the request left it; report: the report
  std::optional<snmp::Oid> previous;
  std::optional<snmp::Vb> offending;
  bool counts = false;  // the binding (or noSuchName) that ended it counts as an object
};

struct Part {
  snmp::Oid after;
  std::optional<snmp::Oid> last;
  std::vector<snmp::Vb> held;  // taken, not handed over yet
  std::optional<Ending> ending;
  bool complete = false;  // read up to `last`
  bool probing = false;   // its first object comes with a split's GetNext
  std::uint64_t request = 0;
  int answers = 0;
  int split_tried = -1;  // the answer count at which no boundary was found
  std::size_t bytes_per_binding = 0;
};

using PartAt = std::list<Part>::iterator;

struct Asked {
  bool probe = false;
  std::vector<PartAt> parts;  // a walk request's one part; a probe's new parts, in order
  int repetitions = 0;       // 0: GetNext
  int bulk_then = 0;         // the bulk size when it was sent
  snmp::Oid after;
  Clock::time_point sent;
  bool alone = false;  // nothing else has been in flight since it was sent
  bool late = false;   // it has timed out
  bool queued = false;  // waiting to be sent again
  int timeouts = 0;
};

class FastWalk {
 public:
  FastWalk(Session& session, const WalkOptions& options, RunSink& sink)
      : session_(session),
        options_(options),
        sink_(sink),
        cap_(std::clamp(options.max_in_flight, 1, kMaxFastInFlight)),
        cap_ceiling_(cap_),
        target_(options.fixed_in_flight ? cap_ : 1),
        paced_(options.fixed_in_flight || cap_ == 1),
        bulk_(session.version() == snmp::version1 ? 0 : std::clamp(options.max_repetitions, 1, kMaxBulk)),
        discovered_(session.version() != snmp::version3) {}

  WalkResult run(const snmp::Oid& start) {
    if (options_.subtree_only) subtree_ = &start.arcs();
    Part first;
    first.after = start;
    parts_.push_back(std::move(first));
    head_ = parts_.begin();
    new_round();
    if (!session_.settled()) {
      if (std::optional<WalkResult> over = first_by_address()) return *over;
    }
    for (;;) {
      fill();
      const auto idle_after = session_.idle_after().count() > 0 ? session_.idle_after() : std::chrono::milliseconds(1000);
      snmp::RequestEvent e = session_.wait_requests(idle_after);
      switch (e.kind) {
        case snmp::RequestEvent::Kind::stopped:
          return stopped();
        case snmp::RequestEvent::Kind::idle:
          if (!idle_told_) session_.idle();
          idle_told_ = true;
          if (asked_.empty()) {
            if (std::optional<WalkResult> over = internal_end()) return *over;
          }
          continue;
        case snmp::RequestEvent::Kind::timed_out:
          timed_out(e.request);
          continue;
        case snmp::RequestEvent::Kind::done:
          idle_told_ = false;
          done(e);
          break;
      }
      if (std::optional<WalkResult> over = emit()) {
        for (const auto& [id, asked] : asked_) session_.forget_request(id);
        return *over;
      }
    }
  }

 private:
  std::size_t in_flight() const {
    return static_cast<std::size_t>(std::count_if(asked_.begin(), asked_.end(), [](const auto& a) {
      return !a.second.queued;
    }));
  }

  // A device with several addresses, none of which has answered yet: the
  // first request is the session's blocking one, which moves on to the next
  // address where one stays silent; the parts follow to the one that answers.
  std::optional<WalkResult> first_by_address() {
    constexpr std::uint64_t kFirst = std::numeric_limits<std::uint64_t>::max();  // no id of the session's
    Asked a;
    a.parts = {head_};
    a.after = head_->after;
    a.alone = true;
    a.sent = Clock::now();
    a.repetitions = bulk_for(*head_);
    a.bulk_then = bulk_;
    const snmp::Vb vb(head_->after);
    snmp::RequestEvent e;
    e.kind = snmp::RequestEvent::Kind::done;
    e.request = kFirst;
    e.pdu = session_.request(&vb, 1);
    e.status = a.repetitions > 0 ? session_.get_bulk(e.pdu, kNonRepeaters, a.repetitions) : session_.get_next(e.pdu);
    ++requests_;
    if (e.status == snmp::SNMP_CLASS_SHUTDOWN) return stopped();
    head_->request = kFirst;
    asked_.emplace(kFirst, std::move(a));
    done(e);
    return emit();
  }

  // A request is alone while nothing else goes out during its wait: one
  // going out ends that for every request in flight.
  void going_out(Asked& a) {
    const bool alone = in_flight() == 0;
    for (auto& [id, other] : asked_) other.alone = false;
    a.alone = alone;
    a.sent = Clock::now();
  }

  // What may be in flight now: what pays, within the cap.
  int limit() const { return std::min(cap_, target_); }

  // A new round of answers to measure the pace by.
  void new_round() {
    round_start_ = Clock::now();
    round_objects_ = 0;
    round_answers_ = 0;
    round_bulk_ = bulk_;
  }

  // One more answer of `objects` objects: at the end of a round, whether the
  // step up paid.
  void pace(std::size_t objects) {
    if (paced_) return;
    if (bulk_ != round_bulk_) {
      new_round();  // the bulk size still moves: it would be measured, not the count
      return;
    }
    round_objects_ += objects;
    if (++round_answers_ < kRoundAnswers * target_) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - round_start_).count();
    const double rate = static_cast<double>(round_objects_) / std::max(seconds, 1e-6);
    if (target_ != paying_ && rate < kPays * paying_rate_) {
      target_ = paying_;  // taken back
      paced_ = true;
      return;
    }
    paying_ = target_;
    paying_rate_ = rate;
    if (target_ >= cap_ceiling_) {
      paced_ = true;
      return;
    }
    target_ = std::min(target_ * 2, cap_ceiling_);
    new_round();
  }

  void fill() {
    while (in_flight() < static_cast<std::size_t>(limit())) {
      if (!discovered_ && !asked_.empty()) return;
      if (!queue_.empty()) {
        const std::uint64_t id = queue_.front();
        queue_.pop_front();
        Asked& a = asked_.at(id);
        going_out(a);
        a.queued = false;
        session_.resend_request(id);
        continue;
      }
      if (const std::optional<PartAt> p = runnable()) {
        ask(*p);
        continue;
      }
      if (!split()) return;
    }
  }

  // The first part that can send its next request.
  std::optional<PartAt> runnable() {
    for (auto it = head_; it != parts_.end(); ++it) {
      if (it->ending) return std::nullopt;
      if (it->complete || it->probing || it->request != 0) continue;
      if (it != head_ && held_ >= kMaxHeld) return std::nullopt;
      return it;
    }
    return std::nullopt;
  }

  // The bulk size a part asks for: the walk's, kept within the size ceiling by
  // what the part's objects have weighed so far.
  int bulk_for(const Part& p) const {
    if (bulk_ == 0) return 0;
    const std::size_t weight = p.bytes_per_binding != 0 ? p.bytes_per_binding : heaviest_;
    if (weight == 0) return bulk_;
    const std::size_t fits = std::max<std::size_t>(1, ceiling() / weight);
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(bulk_), fits));
  }

  std::size_t ceiling() const { return std::min(kSizeCeiling, device_bytes_); }

  std::uint64_t send(const std::vector<snmp::Vb>& bindings, int repetitions, Asked a) {
    const snmp::Pdu pdu = session_.request(bindings.data(), static_cast<int>(bindings.size()));
    going_out(a);
    a.repetitions = repetitions;
    a.bulk_then = bulk_;
    const std::uint64_t id = session_.start_request(pdu, repetitions);
    ++requests_;
    asked_.emplace(id, std::move(a));
    return id;
  }

  void ask(PartAt p) {
    Asked a;
    a.parts = {p};
    a.after = p->after;
    p->request = send({snmp::Vb(p->after)}, bulk_for(*p), std::move(a));
  }

  // The boundaries a part may be split at, after its position and before its end.
  std::vector<snmp::Oid> boundaries(const Part& p) const {
    const Arcs& at = p.after.arcs();
    std::vector<std::pair<std::size_t, Arcs>> found;  // (depth, arcs)
    const auto consider = [&](std::size_t depth, Arcs arcs) {
      const snmp::Oid oid(arcs);
      if (!(p.after < oid)) return;
      if (p.last && !(oid < *p.last)) return;
      if (subtree_ != nullptr && !in_subtree(*subtree_, arcs)) return;
      found.emplace_back(depth, std::move(arcs));
    };
    for (std::size_t depth = 0; depth < at.size(); ++depth) {
      Arcs prefix(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(depth));
      if (options_.subtrees) {
        for (Arcs& child : options_.subtrees(prefix)) consider(depth, std::move(child));
      }
      // The next number of the last arc would only cut off what lies below
      // the position itself.
      if (depth + 1 < at.size() && at[depth] < std::numeric_limits<std::uint32_t>::max()) {
        Arcs next = prefix;
        next.push_back(at[depth] + 1);
        consider(depth, std::move(next));
      }
    }
    // The coarsest first: when there are too many, the finest are left for
    // a later split.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<snmp::Oid> points;
    for (const auto& [depth, arcs] : found) {
      if (points.size() == kMaxPoints) break;
      points.emplace_back(arcs);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
  }

  // Splits the part that has shown itself the largest (the most answers) and
  // sends the GetNext that probes its new parts; false when none can be split.
  bool split() {
    if (parts_.size() >= kMaxParts) return false;
    for (;;) {
      auto best = parts_.end();
      for (auto it = head_; it != parts_.end(); ++it) {
        if (it->ending) break;
        if (it->complete || it->probing || it->answers == 0 || it->split_tried == it->answers) continue;
        if (best == parts_.end() || it->answers > best->answers) best = it;
      }
      if (best == parts_.end()) return false;
      std::vector<snmp::Oid> points = boundaries(*best);
      if (points.empty()) {
        best->split_tried = best->answers;
        continue;
      }
      const std::optional<snmp::Oid> end = best->last;
      best->last = points.front();
      Asked a;
      a.probe = true;
      std::vector<snmp::Vb> bindings;
      auto at = std::next(best);
      for (std::size_t i = 0; i < points.size(); ++i) {
        Part p;
        p.after = points[i];
        p.last = i + 1 < points.size() ? std::optional<snmp::Oid>(points[i + 1]) : end;
        p.probing = true;
        a.parts.push_back(parts_.insert(at, std::move(p)));
        bindings.emplace_back(points[i]);
      }
      (void)send(bindings, 0, std::move(a));
      return true;
    }
  }

  // Takes an answer's bindings from `from` on into a part by the walk's
  // rules: up to an ending, or up to the first object past the part's end.
  // Where it stopped: the first binding not taken.
  std::size_t take(PartAt at, std::vector<snmp::Vb>& vbs, std::size_t from, const snmp::Oid& asked_after) {
    Part& p = *at;
    const snmp::Oid* previous = &asked_after;
    std::size_t n = from;
    for (; n < vbs.size(); ++n) {
      const snmp::Vb& vb = vbs[n];
      const bool end_of_view = vb.get_syntax() == snmp::sNMP_SYNTAX::ENDOFMIBVIEW;
      if (!end_of_view && p.last && *p.last < vb.get_oid()) {
        p.complete = true;
        break;
      }
      const Verdict verdict = check_binding(*previous, vb, subtree_);
      if (verdict == Verdict::past_subtree) {
        end(p, WalkEnd::end_of_subtree, false);
        break;
      }
      if (verdict == Verdict::end_of_view) {
        end(p, WalkEnd::end_of_view, true);
        break;
      }
      if (verdict == Verdict::not_increasing) {
        Ending& e = end(p, WalkEnd::broken, true);
        e.previous = *previous;
        e.offending = vb;
        break;
      }
      previous = &vb.get_oid();
    }
    if (n == from) return n;
    p.after = vbs[n - 1].get_oid();
    if (at != head_) held_ += n - from;
    p.held.insert(p.held.end(), std::make_move_iterator(vbs.begin() + static_cast<std::ptrdiff_t>(from)),
                  std::make_move_iterator(vbs.begin() + static_cast<std::ptrdiff_t>(n)));
    return n;
  }

  // An answer that ran past its part's end holds the first objects of the
  // parts after it: a part that is waiting for its turn takes them, from
  // where it stands (its boundary, or its one object from the probe), so
  // they are not asked for again.
  void hand_on(PartAt done, std::vector<snmp::Vb>& vbs, std::size_t from) {
    for (PartAt at = std::next(done); from < vbs.size() && at != parts_.end() && done->complete; ++at) {
      Part& next = *at;
      if (next.ending || next.complete || next.probing || next.request != 0) return;
      // Where the part stands among the bindings: before them all (nothing
      // taken yet), or at one of them.
      if (next.after != *done->last) {
        while (from < vbs.size() && vbs[from].get_oid() < next.after) ++from;
        if (from == vbs.size() || vbs[from].get_oid() != next.after) return;
        ++from;
      }
      const snmp::Oid after = next.after;
      from = take(at, vbs, from, after);
      done = at;
    }
  }

  Ending& end(Part& p, WalkEnd how, bool counts) {
    p.ending = Ending{};
    p.ending->end = how;
    p.ending->counts = counts;
    return *p.ending;
  }

  void failed(Part& p, int status, snmp::Pdu answer) {
    Ending& e = end(p, WalkEnd::failed, false);
    e.status = status;
    e.answer = std::move(answer);
  }

  void done(snmp::RequestEvent& e) {
    const auto found = asked_.find(e.request);
    if (found == asked_.end()) return;
    Asked a = std::move(found->second);
    asked_.erase(found);
    if (a.queued) std::erase(queue_, e.request);
    discovered_ = true;
    const bool in_time = !a.late && Clock::now() - a.sent < session_.timeout() / 2;
    if (in_time) {
      if (++streak_ >= kStreakPerStep * cap_ && cap_ < cap_ceiling_) {
        ++cap_;
        streak_ = 0;
      }
    } else {
      streak_ = 0;
    }
    if (a.probe) {
      probed(a, e);
      return;
    }
    const PartAt at = a.parts.front();
    Part& p = *at;
    p.request = 0;
    const int status = e.status;
    const bool v1 = session_.version() == snmp::version1;
    if (v1 && status == snmp::SNMP_ERROR_NO_SUCH_NAME) {
      // SNMPv1 ends its view with noSuchName, which counts as an endOfMibView binding does.
      end(p, WalkEnd::end_of_view, true);
      return;
    }
    if (status == snmp::SNMP_ERROR_TOO_BIG && a.repetitions > 0) {
      shrink(a.repetitions);
      return;  // the part asks again, for less
    }
    if (status != snmp::SNMP_CLASS_SUCCESS) {
      failed(p, status, std::move(e.pdu));
      // Out of retries while alone in flight: the device has gone quiet, and
      // the requests waiting to be sent again end as this one did.
      if (status == snmp::SNMP_CLASS_TIMEOUT) {
        for (const std::uint64_t id : queue_) session_.give_up_request(id);
      }
      return;
    }
    if (e.pdu.vbs().empty()) {
      // Asking the same again would get the same again, for ever.
      end(p, WalkEnd::broken, false);
      return;
    }
    if (e.pdu.get_type() == snmp::sNMP_PDU_REPORT) {
      Ending& ending = end(p, WalkEnd::report, false);
      ending.answer = std::move(e.pdu);
      return;
    }
    std::vector<snmp::Vb> vbs = e.pdu.release_vbs();
    const std::size_t count = vbs.size();
    const bool ends_view = vbs.back().get_syntax() == snmp::sNMP_SYNTAX::ENDOFMIBVIEW;
    pace(count);
    ++p.answers;
    // (A blocking request tells no size.)
    if (e.bytes != 0) p.bytes_per_binding = std::max<std::size_t>(1, e.bytes / count);
    heaviest_ = std::max(heaviest_, p.bytes_per_binding);
    largest_ = std::max(largest_, e.bytes);
    hand_on(at, vbs, take(at, vbs, 0, a.after));
    if (a.repetitions == 0) return;
    if (count < static_cast<std::size_t>(a.repetitions) && !ends_view) {
      // Cut short: this is what the device sends at the most.
      shown_ = std::min(shown_, static_cast<int>(count));
      bulk_ = std::max(1, std::min(bulk_, shown_));
    } else if (in_time && a.bulk_then == bulk_ && a.repetitions == bulk_) {
      bulk_ = std::min({bulk_ * 2, shown_, kMaxBulk});
    }
  }

  // tooBig to a GetBulk of `asked`: at once to half of it, not below 10, and
  // from 10 to GetNext; it grows no more than to that half again, nor past
  // the largest answer that came back.
  void shrink(int asked) {
    const int smaller = asked > kMinBulk ? std::max(kMinBulk, asked / 2) : 0;
    shown_ = std::min(shown_, std::max(1, smaller));
    if (largest_ > 0) device_bytes_ = std::min(device_bytes_, largest_);
    bulk_ = std::min(bulk_, smaller);
  }

  // The GetNext of a split: each binding the first object of a new part. An
  // answer that does not fit tells nothing: the parts then walk on their own.
  void probed(Asked& a, snmp::RequestEvent& e) {
    for (const PartAt& p : a.parts) p->probing = false;
    const std::size_t n = a.parts.size();
    if (session_.version() == snmp::version1 && e.status == snmp::SNMP_ERROR_NO_SUCH_NAME) {
      // Nothing follows the boundary it names: the view ends there.
      const int index = e.pdu.get_error_index();
      if (index >= 1 && static_cast<std::size_t>(index) <= n) {
        for (std::size_t i = static_cast<std::size_t>(index) - 1; i < n; ++i) {
          end(*a.parts[i], WalkEnd::end_of_view, true);
        }
      }
      return;
    }
    if (e.status != snmp::SNMP_CLASS_SUCCESS || e.pdu.get_type() == snmp::sNMP_PDU_REPORT || e.pdu.vbs().size() != n)
      return;
    std::vector<snmp::Vb> vbs = e.pdu.release_vbs();
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<snmp::Vb> one;
      one.push_back(std::move(vbs[i]));
      const snmp::Oid asked_after = a.parts[i]->after;
      (void)take(a.parts[i], one, 0, asked_after);
    }
  }

  void timed_out(std::uint64_t id) {
    const auto found = asked_.find(id);
    if (found == asked_.end()) return;
    Asked& a = found->second;
    a.late = true;
    streak_ = 0;
    if (a.alone) {
      // Alone, its time-outs are the device's: its retries, then the end.
      if (++a.timeouts > session_.retries()) {
        session_.give_up_request(id);
      } else {
        a.sent = Clock::now();
        session_.resend_request(id);
      }
      return;
    }
    // Among others: fewer in flight, and this one again in its turn.
    if (a.sent >= backed_off_) {
      const int was = limit();
      cap_ceiling_ = std::max(1, was - 1);
      cap_ = std::max(1, was / 2);
      backed_off_ = Clock::now();
      // Time-outs say enough of the pace: the cap rules from here.
      paced_ = true;
    }
    a.queued = true;
    queue_.push_back(id);
  }

  // Hands over what the head parts have, in order; the walk's result once a
  // part's ending is reached, or the sink says so.
  std::optional<WalkResult> emit() {
    while (head_ != parts_.end()) {
      Part& p = *head_;
      std::span<const snmp::Vb> lines(p.held);
      // In blocks of at most a walk answer's size, as a part that waited may
      // have many.
      while (lines.size() > kBlock) {
        if (std::optional<WalkResult> r = hand_over(lines.first(kBlock))) return r;
        lines = lines.subspan(kBlock);
      }
      if (p.ending) return finish(p, lines);
      if (!lines.empty()) {
        if (std::optional<WalkResult> r = hand_over(lines)) return r;
      }
      p.held.clear();
      if (!p.complete) return std::nullopt;
      ++head_;
      // The next part's lines are no longer held for another.
      if (head_ != parts_.end()) held_ -= std::min(held_, head_->held.size());
    }
    return internal_end();
  }

  std::optional<WalkResult> hand_over(std::span<const snmp::Vb> lines) {
    emitted_ += static_cast<std::int64_t>(lines.size());
    sink_.walk_bindings(lines);
    const Flow flow = sink_.hand_over();
    if (flow == Flow::more) return std::nullopt;
    WalkResult r;
    r.end = flow == Flow::full ? WalkEnd::full : flow == Flow::stop ? WalkEnd::stopped : WalkEnd::enough;
    return r;
  }

  WalkResult finish(Part& p, std::span<const snmp::Vb> lines) {
    Ending& ending = *p.ending;
    emitted_ += static_cast<std::int64_t>(lines.size());
    sink_.walk_bindings(lines);
    WalkEnding e;
    e.end = ending.end;
    e.requests = requests_;
    e.objects = emitted_ + (ending.counts ? 1 : 0);
    e.status = ending.status;
    if (ending.end == WalkEnd::failed || ending.end == WalkEnd::report) e.answer = &ending.answer;
    if (ending.previous && ending.offending) {
      e.previous = &*ending.previous;
      e.offending = &*ending.offending;
    }
    sink_.walk_end(e);
    WalkResult r;
    r.end = sink_.hand_over() == Flow::full ? WalkEnd::full : ending.end;
    r.status = ending.status;
    if (ending.end == WalkEnd::report && !ending.answer.vbs().empty()) r.counter = ending.answer.vbs().front().get_oid();
    return r;
  }

  WalkResult stopped() {
    for (const auto& [id, asked] : asked_) session_.forget_request(id);
    // Stop ended the wait: the walk ends as after a stop between answers.
    WalkEnding e;
    e.end = WalkEnd::stopped;
    e.requests = requests_;
    e.objects = emitted_;
    sink_.walk_end(e);
    (void)sink_.hand_over();
    WalkResult r;
    r.end = WalkEnd::stopped;
    return r;
  }

  // Nothing is in flight and nothing can be asked, yet no part has ended:
  // never the case (the last part has no end); ended as a failed request.
  std::optional<WalkResult> internal_end() {
    if (!asked_.empty() || !queue_.empty()) return std::nullopt;
    for (auto it = head_; it != parts_.end(); ++it) {
      if (it->ending) break;
      if (!it->complete) return std::nullopt;
    }
    WalkResult r;
    r.end = WalkEnd::failed;
    r.status = snmp::SNMP_CLASS_INTERNAL_ERROR;
    WalkEnding e;
    e.end = WalkEnd::failed;
    e.status = r.status;
    e.requests = requests_;
    e.objects = emitted_;
    sink_.walk_end(e);
    (void)sink_.hand_over();
    return r;
  }

  Session& session_;
  const WalkOptions& options_;
  RunSink& sink_;
  const std::vector<std::uint32_t>* subtree_ = nullptr;
  std::list<Part> parts_;
  std::list<Part>::iterator head_;
  std::map<std::uint64_t, Asked> asked_;
  std::deque<std::uint64_t> queue_;  // timed out among others, to be sent again
  int cap_;
  int cap_ceiling_;
  int target_;        // in flight that pays (or is being tried)
  bool paced_;        // target_ stays
  int paying_ = 1;    // the count the last round measured that paid
  double paying_rate_ = 0;  // its objects per second
  Clock::time_point round_start_{};
  std::size_t round_objects_ = 0;
  int round_answers_ = 0;
  int round_bulk_ = 0;
  int streak_ = 0;
  Clock::time_point backed_off_{};
  int bulk_;
  int shown_ = kMaxBulk;  // the most bindings the device has shown it sends
  std::size_t device_bytes_ = kSizeCeiling;
  std::size_t largest_ = 0;   // the largest answer that came back
  std::size_t heaviest_ = 0;  // the most bytes per object of any part
  std::size_t held_ = 0;      // bindings held by parts after the head
  std::int64_t requests_ = 0;
  std::int64_t emitted_ = 0;
  bool discovered_;
  bool idle_told_ = false;
};

}  // namespace

WalkResult fast_walk(Session& session, const snmp::Oid& start, const WalkOptions& options, RunSink& sink) {
  FastWalk walk(session, options, sink);
  return walk.run(start);
}

}  // namespace ops
