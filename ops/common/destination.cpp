/*
 * Resolves a device address given as text to the IP addresses and port to send to, and words the
 * outcome for messages. find_destination reports through the status and reason of its result;
 * unresolved_cause builds its text from that reason, and unresolved_sentence extends it.
 */
#include "ops/destination.h"

#include <algorithm>

#include "ops/widen.h"
#include "snmp/resolve.h"

namespace ops {

// `limit` is raised to at least a second for the lookup: 250 ms becomes 1000 ms, 3000 ms stays.
Destination find_destination(std::string_view address_text, std::uint16_t port, std::chrono::milliseconds limit,
                             const snmp::Cancel* cancel) {
  Destination d;
  const snmp::ParsedAddress parsed = snmp::parse_device_address(address_text);
  if (!parsed.ok()) {
    d.status = Destination::Status::invalid;
    d.reason = parsed.message;
    return d;
  }
  const snmp::DeviceAddress& address = *parsed.address;
  // A lookup from the hosts file takes no time, but one that asks DNS does.
  const snmp::Resolution r = snmp::resolve(address, std::max(limit, std::chrono::milliseconds(1000)), cancel);
  switch (r.status) {
    case snmp::Resolution::Status::found:
      d.status = Destination::Status::found;
      break;
    // No reason is set here, unlike for the other failures.
    case snmp::Resolution::Status::stopped:
      d.status = Destination::Status::stopped;
      return d;
    case snmp::Resolution::Status::not_found:
    case snmp::Resolution::Status::timed_out:
      d.status = Destination::Status::unresolved;
      d.reason = r.reason;
      return d;
  }
  // A port in the address text wins over the argument: 1162 there and 162 passed gives 1162.
  const std::uint16_t used = address.port.value_or(port);
  for (const snmp::IpAddress& ip : r.addresses) d.addresses.emplace_back(ip, used);
  return d;
}

std::u16string unresolved_cause(std::string_view address_text, const Destination& destination) {
  const snmp::ParsedAddress parsed = snmp::parse_device_address(address_text);
  // Text that does not parse is shown whole, as it was given.
  const std::string host = parsed.ok() ? parsed.address->host() : std::string(address_text);
  return u"The device " + widen(host) + u" was not found (" + widen(destination.reason) + u")";
}

std::u16string unresolved_sentence(std::string_view address_text, const Destination& destination) {
  return unresolved_cause(address_text, destination) + u": nothing was sent.";
}

std::string device_place(std::string_view address_text, std::string_view port) {
  const snmp::ParsedAddress parsed = snmp::parse_device_address(address_text);
  if (parsed.ok() && parsed.address->port) return std::string(address_text);
  return std::string(address_text) + " port " + std::string(port);
}

}  // namespace ops
