// Pieces of the operation frame that every worker shares, SNMPv2c and SNMPv3:
// the socket layer, the address, the port and time-out numbers, the session
// and the usual ending.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ops/worker.h"
#include "snmp/address.h"
#include "snmp/oid.h"
#include "snmp/snmp.h"

namespace ops {

// Windows Sockets start-up (version 1.1) and clean-up, once per worker. POSIX
// sockets need neither, so both are empty here; they stay at their steps.
void start_socket_layer();
void release_socket_layer();

// The port and time-out of one run, as the target and the header use them.
struct RequestNumbers {
  std::int32_t port = 0;  // as typed; its low 16 bits are the UDP port
  std::int32_t timeout_seconds = 0;
  unsigned long timeout_hundredths = 0;  // what the target is given
  std::int32_t timeout_ms = 0;           // what the header line shows
};

// Converts the port and time-out texts with parse_int. When the port text has
// no decimal number in the 32-bit range, or the time-out text has none, or the
// time-out is negative or so large that its milliseconds leave the signed
// 32-bit range, writes one line naming the field into out and answers nullopt:
// the worker then ends without sending anything.
std::optional<RequestNumbers> convert_numbers(std::string_view port_text, std::string_view timeout_text,
                                              std::u16string& out);

// The OID of the request's one binding, made from its dotted text. Run control
// hands over only texts its validation accepted; should another text arrive
// (one that makes no OID, or an OID of no sub-identifier, which would go out
// as a request for nothing), one line naming it goes into out and the answer
// is nullopt: the worker then ends without sending anything.
std::optional<snmp::Oid> request_oid(std::string_view oid_text, std::u16string& out);

// The device address made from its text; the address warning line goes into
// out when the text does not make a valid address (the run goes on).
snmp::UdpAddress make_address(const std::string& address_text, std::u16string& out);

// An SNMP session on any free local port. On failure: the session failure
// line goes into out and the answer is nullptr.
std::unique_ptr<snmp::Snmp> open_session(std::u16string& out);

// The ending of a run that hands over one text: release the socket layer,
// hand the text over (the answer is not looked at), then finish_run.
void end_run(std::u16string text, AppendOutput append_output, FinishRun finish_run);

}  // namespace ops
