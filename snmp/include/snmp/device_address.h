// The one reader of device address texts, for every front end: what an
// operator types into the address field or gives the command line.
//
// Taken: an IPv4 address (192.0.2.1), an IPv6 address (2001:db8::1, ::1, a
// link-local one with its zone: fe80::1%eth0), a host name (core-sw1,
// core-sw1.example.net), each of these with a port (192.0.2.1:1161,
// [2001:db8::1]:1161, core-sw1:1161), and each after one of net-snmp's
// transport prefixes udp: (IPv4), udp6:, udpv6: or udpipv6: (IPv6). A bare
// IPv6 address is never split at its last colon: 2001:db8::1:161 is that
// address; only the bracket form carries a port. Nothing is looked up here:
// a name is only checked for its form (snmp/resolve.h looks it up).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "snmp/ip.h"

namespace snmp {

// The longest address text read at all; longer ones are refused unread.
inline constexpr std::size_t kMaxAddressText = 512;
// RFC 1035: a name of at most 253 bytes (without a final dot), each label of
// at most 63.
inline constexpr std::size_t kMaxHostName = 253;
inline constexpr std::size_t kMaxLabel = 63;

struct DeviceAddress {
  enum class Kind : std::uint8_t { ip, name };
  // Which addresses the text allows: a udp: prefix IPv4 only, udp6: (udpv6:,
  // udpipv6:) IPv6 only, none either.
  enum class Family : std::uint8_t { any, v4, v6 };

  Kind kind = Kind::ip;
  Family family = Family::any;
  // Kind ip: the address, and an IPv6 address's zone as typed ("eth0", "2").
  // A zone given as a number is the address's scope already; one given by an
  // interface's name gets its scope when the address is used (snmp/resolve.h).
  IpAddress ip;
  std::string zone;
  // Kind name: the host name as typed (a final dot included).
  std::string name;
  // The port the text names; nothing when it names none.
  std::optional<std::uint16_t> port;
  // The transport prefix as typed ("udp6:"), or empty.
  std::string transport;

  // The host part alone, as the text has it: "192.0.2.1", "2001:db8::1",
  // "fe80::1%eth0", "core-sw1".
  std::string host() const;
};

enum class AddressError : std::uint8_t {
  none,
  empty,                  // nothing given, or nothing but a prefix
  too_long,               // longer than kMaxAddressText
  control_character,      // a control character anywhere
  space,                  // a space anywhere
  unsupported_transport,  // tcp:, unix:, dtlsudp:, ... (message names it)
  empty_brackets,         // "[]"
  bad_brackets,           // a bracket not closed, text after it, or no IPv6 address inside
  bad_port,               // no digits after the colon, or not only digits
  port_out_of_range,      // 0 or over 65535
  bad_ipv4,               // digits and dots (or a number form) that make no IPv4 address
  bad_ipv6,               // colons that make no IPv6 address
  bad_zone,               // an empty or unusable zone, or one on an address that is not link-local
  name_too_long,          // over kMaxHostName bytes
  label_too_long,         // a label over kMaxLabel bytes
  bad_name,               // an empty label, a character no host name holds, a hyphen at a label's end
  wrong_family,           // an IPv6 address after udp:, an IPv4 address after udp6:
};

struct ParsedAddress {
  std::optional<DeviceAddress> address;  // set when the text was taken
  AddressError error = AddressError::none;
  // Why it was refused, in plain words ending with a full stop; empty when taken.
  std::string message;

  bool ok() const { return address.has_value(); }
};

ParsedAddress parse_device_address(std::string_view text);

// The device with its port, as an operator reads it: the text as typed when
// it names its own port ("[2001:db8::1]:1161", "core-sw1:1161"), else with
// `port` (the port field's) after it: "192.0.2.1:161", "core-sw1:161",
// "[2001:db8::1]:161", "udp6:[::1]:161". A text the parser refuses gets
// ":" and the port.
std::string device_with_port(std::string_view address_text, std::string_view port);

}  // namespace snmp
