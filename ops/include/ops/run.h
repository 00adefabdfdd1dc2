// A run: one request (or one walk) to one device, told as it goes to a sink
// of typed events. Every front end and every adapter of the classic workers
// runs its requests through ops::run; runs share nothing, so any number may
// go on at once, each on a thread of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ops/device.h"
#include "ops/outcome.h"
#include "snmp/cancel.h"
#include "snmp/pdu.h"
#include "snmp/target.h"
#include "snmp/vb.h"

namespace ops {

struct UsmParams;

// Fixed request parameters of every run.
inline constexpr int kRetries = 1;
inline constexpr int kNonRepeaters = 0;
inline constexpr int kMaxRepetitions = 10;
// The most a GetBulk may ask for (the command line's and the window's limit).
inline constexpr int kMaxRepetitionsLimit = 10000;
// Requests a fast walk keeps in flight to its device: by default, at the most.
inline constexpr int kFastInFlight = 4;
inline constexpr int kMaxFastInFlight = 16;

// How a walk goes, beside the rules every walk keeps (the end of the MIB
// view, a failed request, a report, an OID that does not increase, an answer
// without bindings, Stop).
struct WalkOptions {
  // Asked for with each GetBulkRequest, and by a GetBulk run (SNMPv1 has
  // none: its walk asks with GetNext, one object at a time).
  int max_repetitions = kMaxRepetitions;
  // The walk ends as soon as the agent answers with an OID outside the start
  // OID's subtree: "End of Subtree Reached" and the totals, and nothing of
  // the answer from that binding on. Off: it runs on to the end of the view.
  bool subtree_only = false;
  // Not empty: the walk ends after the first answer that holds a binding
  // outside these arcs, whose lines are shown as any answer's, with no end
  // line (a table's walk: past the table, the whole table has been read).
  std::vector<std::uint32_t> within;
  // A fast walk (a walk without `within`): the same lines as the plain walk
  // of the same data, read with several requests in flight, in parts split
  // at subtrees, with a bulk size that grows from max_repetitions while the
  // device keeps up and shrinks when it shows it must.
  bool fast = false;
  // Requests a fast walk keeps in flight at most (1..kMaxFastInFlight). It
  // starts with one and takes more only while more bring the objects in
  // faster (a slow link: yes; an agent that serves one request at a time on
  // a fast link: no), and keeps fewer while the device leaves requests
  // unanswered.
  int max_in_flight = kFastInFlight;
  // Keeps max_in_flight from the start instead, without measuring whether
  // more pay (for a device whose pace tells nothing, such as a test's).
  bool fixed_in_flight = false;
  // The known subtrees right below a node (a MIB store's children), in OID
  // order, where a fast walk may split its parts; empty: it splits at the
  // next number of each arc alone. Called on the run's thread.
  std::function<std::vector<std::vector<std::uint32_t>>(const std::vector<std::uint32_t>& node)> subtrees;
};

// What one run asks of which device.
struct RunDescription {
  Device device;
  Request request = Request::get;
  // The dotted OID of the request's one binding; a Walk's may be empty, and
  // then it starts after 1.
  std::string oid;
  // A Set's bindings, each with its value; for a Get of several objects,
  // their OIDs (oid is then not used).
  std::vector<snmp::Vb> bindings;
  WalkOptions walk;
  // Once triggered, the wait of the request on its way ends at once and
  // nothing more is sent (Stop).
  std::shared_ptr<snmp::Cancel> cancel;
  // Called on the run's thread, once per request, when it has waited
  // idle_after for its answer (a front end that holds lines back writes them
  // out then). Empty: nothing is called.
  std::function<void()> idle;
  std::chrono::milliseconds idle_after{20};
};

// What the header of a run says: what is asked of whom.
struct Header {
  Request request = Request::get;
  snmp::snmp_version version = snmp::version2c;
  std::string_view address;  // the address text as given
  std::int32_t timeout_ms = 0;
  std::u16string_view masked_community;
  const UsmParams* usm = nullptr;  // SNMPv3: the user name and the security level
  int retries = kRetries;
  int max_repetitions = kMaxRepetitions;  // a GetBulk's
};

// How a walk ended.
enum class WalkEnd : std::uint8_t {
  end_of_view,     // an endOfMibView binding (SNMPv1: noSuchName)
  end_of_subtree,  // subtree only: an OID past the start's subtree
  failed,          // a request failed
  report,          // SNMPv3: the agent answered with a report
  broken,          // an answer broke the walk's rules: no binding at all, or an OID not increasing
  stopped,         // Stop: the sink said so after an answer, or Stop ended a request's wait
  enough,          // past its table (WalkOptions::within), or the sink had seen enough
  full,            // the sink could take no more (a table's limits)
};

// An ending the walk found in an answer (or in a request's status), before
// that answer's hand-over.
struct WalkEnding {
  WalkEnd end = WalkEnd::failed;
  std::int64_t requests = 0;  // GetBulk (SNMPv1: GetNext) requests sent, the last one included
  std::int64_t objects = 0;   // bindings examined, an end of the view included
  int status = 0;             // failed: the request's status
  // failed: the Pdu as the session left it; report: the report.
  const snmp::Pdu* answer = nullptr;
  // broken: the OID the binding should have followed and the binding that did
  // not; both nullptr for an answer without bindings.
  const snmp::Oid* previous = nullptr;
  const snmp::Vb* offending = nullptr;
};

// What a sink answers when an answer's events have been told.
enum class Flow : std::uint8_t {
  more,    // go on
  stop,    // Stop was asked for: the walk ends now, nothing more is written
  enough,  // the sink has seen all it wants: the walk ends as after a stop, answered
  full,    // the sink can take no more (it wrote why): the walk ends, failed
};

// How the run ended.
struct Outcome {
  RunOutcome result = RunOutcome::failed;
  std::optional<WalkEnd> walk;  // a walk's ending
  // Why an SNMPv3 run failed, in plain words (ops/v3/failure.h); else empty.
  std::u16string reason;
};

// The events of one run, on the run's thread, in this order: perhaps
// address_invalid; then not_sent (and nothing but hand_over and finished
// after it), or the header; for a Get, GetNext, GetBulk or Set its answer or
// request_failed; for a walk, after the header's hand_over, for each answer
// walk_bindings, perhaps walk_end, and hand_over. Every run ends with one
// hand_over (of what the run wrote since the last one) and finished.
class RunSink {
 public:
  virtual ~RunSink() = default;

  // The address text makes no valid address; the run goes on, and its
  // requests fail. Or: the name it holds has no address (the resolver's
  // reason follows as not_sent, and nothing is sent).
  virtual void address_invalid(std::string_view address_text) = 0;
  // Nothing is sent; `line` says why (a port, time-out or OID text that makes
  // no number or OID, a name without an address, Stop while the name was
  // looked up, a session that could not be opened, no object).
  virtual void not_sent(std::u16string_view line) = 0;
  virtual void header(const Header& header) = 0;
  // The answer to a Get, GetNext, GetBulk or Set (status 0): a Response, or
  // over SNMPv3 a report that came in its place.
  virtual void answer(const snmp::Pdu& answer) = 0;
  // A Get, GetNext, GetBulk or Set failed: its status and the Pdu as the
  // session left it (the agent's answer when the status is its error-status).
  virtual void request_failed(int status, const snmp::Pdu& answer) = 0;
  // The bindings of one walk answer that the walk takes, in order (an end
  // of the view and what follows it, an OID past the subtree and what
  // follows it, are not among them); possibly none.
  virtual void walk_bindings(std::span<const snmp::Vb> bindings) = 0;
  virtual void walk_end(const WalkEnding& ending) = 0;
  // What was told since the last hand-over is complete: the header of a
  // walk, one walk answer, or a whole run. The answer is looked at only
  // after a walk answer that did not end the walk.
  virtual Flow hand_over() = 0;
  virtual void finished(const Outcome& outcome) = 0;
};

// Runs the description on the calling thread, telling `sink`; returns when
// the run is over (after finished).
void run(const RunDescription& description, RunSink& sink);

class Session;

// The walk loop alone, on a session that lives longer than the walk (a
// poller's, whose walks and Gets share one discovery of the device's engine):
// from after `start`, with the walk's events and hand-overs told to `sink`
// (no header, no finished). How it ended; `status` gets a failed request's.
WalkEnd walk(Session& session, const snmp::Oid& start, const WalkOptions& options, RunSink& sink, int& status);

// How a walk's ending counts.
RunOutcome walk_outcome(WalkEnd end);

}  // namespace ops
