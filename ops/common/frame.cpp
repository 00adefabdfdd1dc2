/*
 * Turns a request's port, time-out and OID texts into typed values, stopping at the first text
 * that fails with one line appended to out and nullopt returned, while success leaves out as it
 * was.
 */
#include "frame.h"

#include <limits>

#include "lines.h"
#include "ops/parse_int.h"

namespace ops {

std::optional<RequestNumbers> convert_numbers(std::string_view port_text, std::string_view timeout_text,
                                              std::u16string& out) {
  const std::optional<std::int32_t> port = parse_int(port_text);
  if (!port) {
    out += u"Invalid Port value \"" + widen(port_text) + u"\": no request was sent.\n";
    return std::nullopt;
  }
  const std::optional<std::int32_t> seconds = parse_int(timeout_text);
  if (!seconds) {
    out += u"Invalid time out value \"" + widen(timeout_text) + u"\": no request was sent.\n";
    return std::nullopt;
  }
  // Multiplied in 64 bits so that the range test sees the true product: 2147483 seconds gives
  // 2147483000 ms and passes, 2147484 gives 2147484000 and is refused. Zero passes, and the casts
  // below then lose nothing.
  const std::int64_t ms = std::int64_t{*seconds} * 1000;
  if (*seconds < 0 || ms > std::numeric_limits<std::int32_t>::max()) {
    out += u"Time out value \"" + widen(timeout_text) + u"\" is out of range: no request was sent.\n";
    return std::nullopt;
  }
  RequestNumbers n;
  n.port = *port;
  n.timeout_seconds = *seconds;
  n.timeout_hundredths = static_cast<unsigned long>(*seconds) * 100;
  n.timeout_ms = static_cast<std::int32_t>(ms);
  return n;
}

std::optional<snmp::Oid> request_oid(std::string_view oid_text, std::u16string& out) {
  snmp::Oid oid(oid_text);
  if (!oid.valid() || oid.len() == 0) {
    out += u"Invalid OID value \"" + widen(oid_text) + u"\": no request was sent.\n";
    return std::nullopt;
  }
  return oid;
}

}  // namespace ops
