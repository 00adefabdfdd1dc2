// Where the requests to a device go: its address text read (snmp's one
// parser) and, for a name, its addresses looked up, on the run's own thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "snmp/address.h"
#include "snmp/cancel.h"
#include "snmp/device_address.h"

namespace ops {

struct Destination {
  enum class Status : std::uint8_t {
    found,       // addresses holds where to send, in the order to try them
    invalid,     // the text is no device address (reason: the parser's)
    unresolved,  // the name has no address, or none came within the time-out (reason says which)
    stopped,     // Stop ended the lookup
  };
  Status status = Status::invalid;
  std::vector<snmp::UdpAddress> addresses;
  // invalid: the parser's sentence; unresolved: the resolver's own words
  // ("Name or service not known") or that the time-out passed, no full stop.
  std::string reason;
};

// The addresses of the device `address_text` names, each with the port the
// text names or else `port` (the port field's). A name's lookup waits at
// most `limit` (at least a second), and Stop (`cancel`, may be nullptr) ends
// it at once.
Destination find_destination(std::string_view address_text, std::uint16_t port, std::chrono::milliseconds limit,
                             const snmp::Cancel* cancel);

// Why a run to an unresolved name sent nothing, in plain words for a status
// line: "The device core-sw1 was not found (Name or service not known):
// nothing was sent."
std::u16string unresolved_sentence(std::string_view address_text, const Destination& destination);
// Its first half alone, for sentences of other requests: "The device
// core-sw1 was not found (Name or service not known)".
std::u16string unresolved_cause(std::string_view address_text, const Destination& destination);

// The device and its port as the SNMPv3 tools' lines name them: "192.0.2.1
// port 161", or the text as typed when it names its own port
// ("[2001:db8::1]:1161", "core-sw1:1161").
std::string device_place(std::string_view address_text, std::string_view port);

}  // namespace ops
