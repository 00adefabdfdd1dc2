/*
 * Checks and prepares what a run needs, and closes the run. A helper that fails appends its own
 * finished line to the caller's text and answers with an empty result, so the caller need only
 * test that result. A bad address is the exception: its line is added, but the address object
 * still comes back. Text leaves through append_output in end_run alone.
 */
#include "frame.h"

#include <limits>

#include "lines.h"
#include "ops/parse_int.h"

namespace ops {

void start_socket_layer() {}
void release_socket_layer() {}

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
  // The product is taken in 64 bits, so it cannot overflow before the test: 2147483 seconds give
  // 2147483000 ms and pass, 2147484 give 2147484000 and are refused. The sign test also keeps the
  // unsigned conversion below from wrapping.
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

snmp::UdpAddress make_address(const std::string& address_text, std::u16string& out) {
  snmp::UdpAddress address(address_text.c_str());
  if (!address.valid()) out += address_warning_line(address_text);
  return address;
}

std::unique_ptr<snmp::Snmp> open_session(std::u16string& out) {
  int status = 0;
  auto session = std::make_unique<snmp::Snmp>(status);
  // The constructor reports failure through status, so a session object exists even then; the
  // early return destroys it.
  if (status != snmp::SNMP_CLASS_SUCCESS) {
    out += session_failure_line(status);
    return nullptr;
  }
  return session;
}

void end_run(std::u16string text, AppendOutput append_output, FinishRun finish_run) {
  release_socket_layer();
  (void)append_output(std::move(text));
  finish_run(u"");
}

}  // namespace ops
