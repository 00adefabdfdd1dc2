// The SNMPv3 check: what exactly is wrong with one device's SNMPv3 set-up for
// one user, found step by step, each step one request (or a few, one per
// protocol tried) with the device's time-out:
//
//   Reachability      does anything answer the discovery probe, in time?
//   Engine discovery  the engine ID in words, the engine boots and time
//   User              a noAuthNoPriv request (no secret used): is the user known?
//   Authentication    an authNoPriv request: wrong digest, or answered?
//   Privacy           an authPriv request: decryption error or silence, or answered?
//   Time window, Security level, Context, Access (sysUpTime.0 and the OID asked for)
//
// With the operator's consent the other authentication and privacy protocols
// are tried with the same pass phrases, each once, to name the one the
// device has; pass phrases are never guessed. The steps and the summary use
// the sentences of ops/v3/failure.h.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ops/device.h"
#include "ops/outcome.h"
#include "snmp/cancel.h"
#include "v3check/engine_id.h"

namespace v3check {

enum class Mark { pass, fail, warn, skip };

enum class StepKind { reachability, engine, user, authentication, privacy, time_window, security_level, context, access };

struct Step {
  StepKind kind = StepKind::reachability;
  Mark mark = Mark::pass;
  std::u16string text;  // what was found, one or a few sentences
};

struct CheckRequest {
  ops::Device device;  // SNMPv3, with its user, protocols, pass phrases and context
  // The object the operator asked for (dotted), checked for access beside
  // sysUpTime.0; empty for none. A Get or Set asks for the instance itself,
  // the other requests for what follows it in its subtree.
  std::string oid;
  ops::Request request = ops::Request::get;
  bool try_protocols = false;
  // Once triggered the probe on its way ends at once and the check ends.
  std::shared_ptr<snmp::Cancel> cancel;
  EnterpriseName enterprise_name;  // may be empty
};

struct CheckResult {
  std::vector<Step> steps;
  bool stopped = false;
  std::u16string summary;  // "Summary: ..."
  // Every step passed (warnings count as passed); the command line's exit status 0.
  bool passed() const;
};

// Runs the check on the calling thread, telling each step to on_step as it
// ends (on that thread), and answers the whole result.
CheckResult check(const CheckRequest& request, const std::function<void(const Step&)>& on_step);

// The step's name ("Reachability").
std::u16string_view step_name(StepKind kind);
// One step as a line of text: its mark, its name and what was found, as the
// command line prints it and the window copies it ("[ok]   User: ...").
std::u16string step_line(const Step& step);
// Every step's line and the summary, a line each.
std::u16string result_text(const CheckResult& result);

}  // namespace v3check
