// Why an SNMPv3 exchange failed, in plain words: the window's status line and
// the command line's standard error say it (a run tells it with its outcome,
// ops/run.h), and the SNMPv3 check (v3check/) builds its findings on the same
// sentences; the result lines stay as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "snmp/oid.h"

namespace ops {

// What an SNMPv3 failure points at: one for each report counter an agent
// answers with (RFC 3414 3.2, RFC 3412 and RFC 3411), and the silence that
// agents answer a wrong privacy pass phrase with.
enum class V3Cause : std::uint8_t {
  unsupported_security_level,
  not_in_time_window,
  unknown_user_name,
  unknown_engine_id,
  wrong_digest,
  decryption_error,
  unknown_security_model,
  invalid_message,
  unknown_pdu_handler,
  unavailable_context,
  unknown_context,
  no_answer_with_privacy,
};

// The cause a report's first binding (a usmStats or message processing
// counter, with its .0) names; nothing for any other OID.
std::optional<V3Cause> v3_cause(const snmp::Oid& report_counter);

// The sentence for a cause: what happened and what it means, as the status
// line shows it ("Wrong digest: the authentication pass phrase or protocol is
// not the one the device has for this user.").
std::u16string_view v3_cause_sentence(V3Cause cause);
// What the operator should change for it, as one sentence.
std::u16string_view v3_cause_advice(V3Cause cause);

// The sentence for a run that ended with a report whose first binding is
// report_counter (usmStats and the message processing counters), or, without
// a counter, for a run with privacy that ended with no answer at all.
std::u16string v3_failure_sentence(const std::optional<snmp::Oid>& report_counter);

}  // namespace ops
