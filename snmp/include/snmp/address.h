// UDP addresses of devices.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "snmp/ip.h"

namespace snmp {

// An IP address and UDP port. From a text only numeric forms are taken: an
// IPv4 address in the strict dotted form (exactly four parts of 1 to 3
// decimal digits, each at most 255, so "010.000.000.001" is 10.0.0.1),
// optionally followed by "/port" or ":port"; an IPv6 address with a numeric
// zone at most, bare ("2001:db8::1", "::1/161") or in brackets
// ("[2001:db8::1]:161"). Leading spaces are skipped and everything from the
// next space on is ignored. No name is ever looked up, so "0010.0.0.1",
// "10..0.0.1" or a host name make an invalid address (snmp/device_address.h
// reads what operators type, snmp/resolve.h finds a name's addresses).
class UdpAddress {
 public:
  UdpAddress() = default;
  explicit UdpAddress(std::string_view text);
  explicit UdpAddress(const char* text) : UdpAddress(std::string_view(text ? text : "")) {}
  // Valid when `ip` is an address of either family.
  UdpAddress(const IpAddress& ip, std::uint16_t port);

  bool valid() const { return valid_; }
  // Replaces the port; validity is unchanged.
  void set_port(std::uint16_t port) { port_ = port; }
  std::uint16_t get_port() const { return valid_ ? port_ : 0; }
  const IpAddress& ip() const { return ip_; }
  // "a.b.c.d/port" or "2001:db8::1/port", or "" when invalid.
  std::string get_printable() const;

  friend bool operator==(const UdpAddress& a, const UdpAddress& b) {
    return a.valid_ == b.valid_ && a.ip_ == b.ip_ && a.port_ == b.port_;
  }

 private:
  IpAddress ip_;
  std::uint16_t port_ = 0;
  bool valid_ = false;
};

}  // namespace snmp
