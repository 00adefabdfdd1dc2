/*
 * Turns the report counter of a failed SNMPv3 request into a sentence for the user and advice on
 * what to check. One constant table links cause, counter OID and both texts; look-ups go from OID
 * to cause and from cause to text. A missing counter stands for silence with privacy on, and a
 * counter outside the table still gets a general sentence that names it.
 */
#include "ops/v3/failure.h"

#include <array>
#include <string_view>

#include "ops/widen.h"
#include "snmp/snmp.h"

namespace ops {

namespace {

// One row of the table. The views point at string literals, so they stay valid for the whole
// program and can be handed out without a copy.
struct CauseText {
  V3Cause cause;
  std::string_view oid;  // the report counter; empty for none
  std::u16string_view sentence;
  std::u16string_view advice;
};

// The report counters of RFC 3414 section 3.2 (usmStats) and RFC 3412/3411
// (message processing), each with what an operator should check.
constexpr std::array<CauseText, 12> kCauses{{
    {V3Cause::unsupported_security_level, "1.3.6.1.6.3.15.1.1.1.0",
     u"Unsupported security level: the device does not allow this user the chosen authentication and privacy.",
     u"Choose the level the device has for this user (privacy None for a user without privacy), or give the "
     u"user that level on the device."},
    {V3Cause::not_in_time_window, "1.3.6.1.6.3.15.1.1.2.0",
     u"Not in time window: the device refused the request's engine boots and time; try again.",
     u"Try again; should it stay, the device's engine boots or clock is broken: restart its agent."},
    {V3Cause::unknown_user_name, "1.3.6.1.6.3.15.1.1.3.0",
     u"Unknown user name: the device has no SNMPv3 user of this name.",
     u"Check the user name (its case counts), or create the user on the device."},
    {V3Cause::unknown_engine_id, "1.3.6.1.6.3.15.1.1.4.0",
     u"Unknown engine ID: the device did not accept the engine ID the request was sent to.",
     u"Try again: the device's engine ID has changed."},
    {V3Cause::wrong_digest, "1.3.6.1.6.3.15.1.1.5.0",
     u"Wrong digest: the authentication pass phrase or protocol is not the one the device has for this user.",
     u"Check the authentication pass phrase and protocol."},
    {V3Cause::decryption_error, "1.3.6.1.6.3.15.1.1.6.0",
     u"Decryption error: the privacy pass phrase or protocol is not the one the device has for this user.",
     u"Check the privacy pass phrase and protocol (AES192 and AES256 lengthen the key another way than AES192B "
     u"and AES256B)."},
    {V3Cause::unknown_security_model, "1.3.6.1.6.3.11.2.1.1.0",
     u"Unknown security model: the device does not speak the user-based security model.",
     u"Use SNMPv2c or SNMPv1 with this device, or switch its SNMPv3 on."},
    {V3Cause::invalid_message, "1.3.6.1.6.3.11.2.1.2.0", u"Invalid message: the device could not read the request.",
     u"Try again; should it stay, the device's SNMPv3 is broken."},
    {V3Cause::unknown_pdu_handler, "1.3.6.1.6.3.11.2.1.3.0",
     u"Unknown PDU handler: the device cannot answer this kind of request.", u"Use another request type."},
    {V3Cause::unavailable_context, "1.3.6.1.6.3.12.1.4.0",
     u"Unavailable context: the device cannot serve this context now.", u"Try again later, or another context."},
    {V3Cause::unknown_context, "1.3.6.1.6.3.12.1.5.0", u"Unknown context: the device has no context of this name.",
     u"Check the context name (leave it empty for the device's default context)."},
    {V3Cause::no_answer_with_privacy, "",
     u"No answer. With privacy on, a wrong privacy pass phrase (or protocol) looks like no answer to many agents.",
     u"Check the privacy pass phrase and protocol (AES192 and AES256 lengthen the key another way than AES192B "
     u"and AES256B)."},
}};

// A cause without a row gets the last one, no_answer_with_privacy, so that row must stay last and
// a new cause needs a row of its own.
const CauseText& text_of(V3Cause cause) {
  for (const CauseText& c : kCauses)
    if (c.cause == cause) return c;
  return kCauses.back();
}

}  // namespace

// Compares the whole printed OID, instance number included: 1.3.6.1.6.3.15.1.1.5.0 gives
// wrong_digest, while the same OID without the final 0 gives nullopt. The row with an empty OID is
// skipped, so no counter can ever match it.
std::optional<V3Cause> v3_cause(const snmp::Oid& report_counter) {
  const std::string printable = report_counter.get_printable();
  for (const CauseText& c : kCauses)
    if (!c.oid.empty() && c.oid == printable) return c.cause;
  return std::nullopt;
}

std::u16string_view v3_cause_sentence(V3Cause cause) { return text_of(cause).sentence; }

std::u16string_view v3_cause_advice(V3Cause cause) { return text_of(cause).advice; }

// Three cases: no counter gives the privacy sentence, a counter in the table gives its own, and
// any other is named by its OID together with the library's message for it. An empty optional
// should therefore be passed only where privacy was on, as send_notification does.
std::u16string v3_failure_sentence(const std::optional<snmp::Oid>& report_counter) {
  if (!report_counter) return std::u16string(v3_cause_sentence(V3Cause::no_answer_with_privacy));
  if (const std::optional<V3Cause> cause = v3_cause(*report_counter)) return std::u16string(v3_cause_sentence(*cause));
  return u"The device answered with a report (" + widen(report_counter->get_printable()) + u"): " +
         widen(snmp::Snmp::error_msg(*report_counter)) + u".";
}

}  // namespace ops
