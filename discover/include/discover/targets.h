// What a discovery scans: IPv4 ranges (CIDR "192.0.2.0/24" or a last-octet
// range "192.0.2.10-20"), IPv6 ranges of at most 256 addresses
// ("2001:db8::/120"), single addresses, host names, and files that list any
// of these ("@FILE"). Only the addresses named are ever scanned, never a
// broadcast or multicast address: a CIDR range of /30 or wider leaves out its
// network and broadcast addresses, and multicast, the reserved 240.0.0.0/4,
// 0.0.0.0/8 and the IPv6 unspecified address are left out of every range
// (and refused when named alone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "snmp/ip.h"

namespace discover {

// The most addresses a scan takes unless the operator insists (a /16).
inline constexpr std::size_t kMostAddresses = 65536;
// The most it takes even then (a /12).
inline constexpr std::size_t kMostInsisted = std::size_t{1} << 20;
// The largest targets file read.
inline constexpr std::size_t kMostFileBytes = 4 * 1024 * 1024;

struct Targets {
  // Each address once, in the order named.
  std::vector<snmp::IpAddress> addresses;
  // Host names, looked up when the scan starts (their addresses join the scan).
  std::vector<std::string> names;
  // Broadcast, multicast and reserved addresses left out of the ranges.
  std::size_t left_out = 0;
};

// Reads the targets: items separated by white space or commas; in a file, a
// "#" starts a comment to the end of its line. nullopt with the reason in
// `error` for an item that is none of the forms, an address that may not be
// scanned, or more than kMostAddresses addresses without `insist` (more than
// kMostInsisted with it).
std::optional<Targets> parse_targets(std::string_view text, bool insist, std::string& error);

// Whether a scan may ever send to the address: false for broadcast,
// multicast, 0.0.0.0/8, 240.0.0.0/4, :: and ff00::/8.
bool scannable(const snmp::IpAddress& address);

}  // namespace discover
