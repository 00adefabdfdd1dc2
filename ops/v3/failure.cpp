#include "ops/v3/failure.h"

#include <string_view>

#include "ops/widen.h"
#include "snmp/snmp.h"

namespace ops {

namespace {

struct Counter {
  std::string_view oid;
  std::u16string_view sentence;
};

// The report counters of RFC 3414 section 3.2 (usmStats) and RFC 3412/3411
// (message processing), each with what an operator should check.
constexpr Counter kCounters[] = {
    {"1.3.6.1.6.3.15.1.1.1.0",
     u"Unsupported security level: the device does not allow this user the chosen authentication and privacy."},
    {"1.3.6.1.6.3.15.1.1.2.0",
     u"Not in time window: the device refused the request's engine boots and time; try again."},
    {"1.3.6.1.6.3.15.1.1.3.0", u"Unknown user name: the device has no SNMPv3 user of this name."},
    {"1.3.6.1.6.3.15.1.1.4.0",
     u"Unknown engine ID: the device did not accept the engine ID the request was sent to."},
    {"1.3.6.1.6.3.15.1.1.5.0",
     u"Wrong digest: the authentication pass phrase or protocol is not the one the device has for this user."},
    {"1.3.6.1.6.3.15.1.1.6.0",
     u"Decryption error: the privacy pass phrase or protocol is not the one the device has for this user."},
    {"1.3.6.1.6.3.11.2.1.1.0", u"Unknown security model: the device does not speak the user-based security model."},
    {"1.3.6.1.6.3.11.2.1.2.0", u"Invalid message: the device could not read the request."},
    {"1.3.6.1.6.3.11.2.1.3.0", u"Unknown PDU handler: the device cannot answer this kind of request."},
    {"1.3.6.1.6.3.12.1.4.0", u"Unavailable context: the device cannot serve this context now."},
    {"1.3.6.1.6.3.12.1.5.0", u"Unknown context: the device has no context of this name."},
};

}  // namespace

std::u16string v3_failure_sentence(const std::optional<snmp::Oid>& report_counter) {
  if (!report_counter) {
    return u"No answer. With privacy on, a wrong privacy pass phrase (or protocol) looks like no answer to many "
           u"agents.";
  }
  const std::string printable = report_counter->get_printable();
  for (const Counter& c : kCounters) {
    if (c.oid == printable) return std::u16string(c.sentence);
  }
  return u"The device answered with a report (" + widen(printable) + u"): " +
         widen(snmp::Snmp::error_msg(*report_counter)) + u".";
}

}  // namespace ops
