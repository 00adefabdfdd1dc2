// Finding the addresses of a device address: an IP address is its own, a
// host name is asked of the system's resolver (the hosts file, DNS, as the
// system is set up). Nothing is kept: each call asks again (the system's
// resolver caches where it is set up to).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "snmp/cancel.h"
#include "snmp/device_address.h"
#include "snmp/ip.h"

namespace snmp {

struct Resolution {
  enum class Status : std::uint8_t { found, not_found, timed_out, stopped };
  Status status = Status::not_found;
  // found: the addresses in the resolver's order (each once), of the
  // family the address allows.
  std::vector<IpAddress> addresses;
  // not_found, timed_out: why, in the resolver's words where it gave them
  // ("Name or service not known"), without a full stop.
  std::string reason;
};

// The addresses of `address`. A name is looked up on a thread of its own:
// the call waits at most `limit` for it and ends at once when `cancel` (may
// be nullptr) is triggered; a lookup given up on ends on its own later and
// changes nothing then. An IPv6 zone named by its interface gets that
// interface's index (not_found when there is no such interface).
Resolution resolve(const DeviceAddress& address, std::chrono::milliseconds limit, const Cancel* cancel);

}  // namespace snmp
