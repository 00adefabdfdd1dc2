/*
 * Splits the text of a device address into transport prefix, host, zone and port, refusing with a
 * code and a sentence whatever does not fit. parse_device_address() screens the characters, takes
 * off the prefix, separates host from port, and passes the host to read_ipv6() or read_host() and
 * the port to read_port(). These helpers return a default ParsedAddress for success and may fill
 * their output before refusing, so it is used only when the error is none. device_with_port()
 * builds on the parser to add a port to text without one.
 */
#include "snmp/device_address.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <array>
#include <cstring>

namespace snmp {

namespace {

// Unsupported transports are listed too, so that tcp:host is refused by name rather than read as
// host tcp with a bad port. Their family is not used, as the parser refuses them first.
struct Transport {
  std::string_view name;
  bool supported;
  DeviceAddress::Family family;
};

// net-snmp's transport names (case does not matter). Only UDP is spoken here.
constexpr std::array<Transport, 16> kTransports{{
    {"udp", true, DeviceAddress::Family::v4},
    {"udp6", true, DeviceAddress::Family::v6},
    {"udpv6", true, DeviceAddress::Family::v6},
    {"udpipv6", true, DeviceAddress::Family::v6},
    {"tcp", false, DeviceAddress::Family::any},
    {"tcp6", false, DeviceAddress::Family::any},
    {"tcpv6", false, DeviceAddress::Family::any},
    {"tcpipv6", false, DeviceAddress::Family::any},
    {"unix", false, DeviceAddress::Family::any},
    {"dtlsudp", false, DeviceAddress::Family::any},
    {"dtlsudp6", false, DeviceAddress::Family::any},
    {"tlstcp", false, DeviceAddress::Family::any},
    {"tlstcp6", false, DeviceAddress::Family::any},
    {"ipx", false, DeviceAddress::Family::any},
    {"aal5pvc", false, DeviceAddress::Family::any},
    {"ssh", false, DeviceAddress::Family::any},
}};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

ParsedAddress refuse(AddressError error, std::string message) {
  ParsedAddress p;
  p.error = error;
  p.message = std::move(message);
  return p;
}

// "1161": 1 to 65535, digits only.
ParsedAddress read_port(std::string_view text, std::uint16_t& port) {
  if (text.empty()) return refuse(AddressError::bad_port, "No port follows the colon.");
  std::uint32_t value = 0;
  for (const char c : text) {
    if (!is_digit(c)) return refuse(AddressError::bad_port, "The port after the colon is not a number.");
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Stopping here keeps value from overflowing on long input: before each step it is at most
    // 65535, so it peaks at 655359. Text after that point is not looked at, so 70000x is out of
    // range, not a bad number. Leading zeros pass: 00161 gives 161.
    if (value > 65535) break;
  }
  if (value == 0 || value > 65535) return refuse(AddressError::port_out_of_range, "The port must be 1 to 65535.");
  port = static_cast<std::uint16_t>(value);
  return {};
}

// An IPv6 address with its zone, if it has one, into `out`.
ParsedAddress read_ipv6(std::string_view text, DeviceAddress& out) {
  std::string_view address = text;
  std::string_view zone;
  const std::size_t percent = text.find('%');
  if (percent != std::string_view::npos) {
    address = text.substr(0, percent);
    zone = text.substr(percent + 1);
  }
  const std::optional<IpAddress> ip = address.find(':') == std::string_view::npos ? std::nullopt
                                                                                  : IpAddress::from_text(address);
  if (!ip) return refuse(AddressError::bad_ipv6, "Not a valid IPv6 address.");
  out.kind = DeviceAddress::Kind::ip;
  out.ip = *ip;
  if (percent == std::string_view::npos) return {};
  if (zone.empty()) return refuse(AddressError::bad_zone, "No zone follows the % sign.");
  if (!ip->link_local())
    return refuse(AddressError::bad_zone, "A zone (%) belongs to a link-local IPv6 address (fe80::/10) only.");
  // IF_NAMESIZE counts the closing zero, so with the 16 of Linux the longest zone has 15
  // characters.
  if (zone.size() >= IF_NAMESIZE) return refuse(AddressError::bad_zone, "The zone is longer than an interface name.");
  bool numeric = true;
  for (const char c : zone) {
    if (!is_digit(c)) numeric = false;
    if (!is_digit(c) && !is_letter(c) && c != '-' && c != '_' && c != '.')
      return refuse(AddressError::bad_zone, "The zone names no interface.");
  }
  if (numeric) {
    std::uint32_t scope = 0;
    for (const char c : zone) scope = scope * 10 + static_cast<std::uint32_t>(c - '0');
    if (scope == 0) return refuse(AddressError::bad_zone, "The zone names no interface.");
    // A numeric zone becomes the scope of the address, so fe80::1%2 gets scope 2. A named one such
    // as eth0 is only checked for its characters and kept in out.zone; no interface is looked up
    // here.
    out.ip = IpAddress::v6(ip->bytes(), scope);
  }
  out.zone = std::string(zone);
  return {};
}

// A host written without brackets and without colons: an IPv4 address or a name.
ParsedAddress read_host(std::string_view text, DeviceAddress& out) {
  bool numeric = true;
  for (const char c : text) {
    if (!is_digit(c) && c != '.') numeric = false;
  }
  // Text of digits and dots alone is settled here: if from_dotted() refuses it, it is never tried
  // as a name.
  if (numeric) {
    const std::optional<IpAddress> ip = IpAddress::from_dotted(text);
    if (!ip) return refuse(AddressError::bad_ipv4, "Not a valid IPv4 address.");
    out.kind = DeviceAddress::Kind::ip;
    out.ip = *ip;
    return {};
  }
  // The resolver would read 0x7f.1 or 127.1 as numbers, as another address
  // than the one meant: such texts are no names.
  std::string copy(text);
  in_addr ignored{};
  // inet_aton() needs a terminated string, hence the copy. 0x7f.1 gets past the digits-and-dots
  // test because of its x and is caught here.
  if (::inet_aton(copy.c_str(), &ignored) != 0) return refuse(AddressError::bad_ipv4, "Not a valid IPv4 address.");

  std::string_view name = text;
  // back() needs a non-empty name; the parser refuses an empty host before it calls this. The dot
  // is dropped only for the checks, and out.name keeps it.
  if (name.back() == '.') name.remove_suffix(1);  // a fully qualified name's root
  if (name.size() > kMaxHostName)
    return refuse(AddressError::name_too_long, "The name is longer than 253 bytes.");
  std::size_t start = 0;
  // The <= lets the loop see an empty last label. For "a.." one dot is dropped above, leaving "a."
  // with the label a at 0 and an empty one at 2, which is refused; for "a.b" start goes 0, 2, 4
  // and the loop ends.
  while (start <= name.size()) {
    std::size_t end = name.find('.', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view label = name.substr(start, end - start);
    if (label.empty()) return refuse(AddressError::bad_name, "The name has an empty part (two dots in a row, or a dot first).");
    if (label.size() > kMaxLabel)
      return refuse(AddressError::label_too_long, "A part of the name between dots is longer than 63 bytes.");
    for (const char c : label) {
      if (!is_letter(c) && !is_digit(c) && c != '-' && c != '_') {
        if (c == '[' || c == ']') return refuse(AddressError::bad_brackets, "Only an IPv6 address goes in brackets.");
        const auto byte = static_cast<unsigned char>(c);
        return refuse(AddressError::bad_name,
                      byte >= 0x80 ? "The name holds a character outside ASCII; type its ASCII (xn--) form."
                                   : std::string("A host name cannot hold the character '") + c + "'.");
      }
    }
    if (label.front() == '-' || label.back() == '-')
      return refuse(AddressError::bad_name, "A part of the name begins or ends with a hyphen.");
    start = end + 1;
  }
  out.kind = DeviceAddress::Kind::name;
  out.name = std::string(text);
  return {};
}

}  // namespace

std::string DeviceAddress::host() const {
  if (kind == Kind::name) return name;
  // The zone as typed, by number or by name.
  if (!zone.empty()) return IpAddress::v6(ip.bytes()).text() + "%" + zone;
  return ip.text();
}

ParsedAddress parse_device_address(std::string_view text) {
  if (text.size() > kMaxAddressText) return refuse(AddressError::too_long, "The address is longer than 512 bytes.");
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return refuse(AddressError::control_character, "The address holds a control character.");
    if (c == ' ') return refuse(AddressError::space, "The address holds a space.");
  }
  if (text.empty()) return refuse(AddressError::empty, "No device address was given.");

  DeviceAddress out;
  std::string_view rest = text;
  // A transport prefix: a word before the first colon that names one of
  // net-snmp's transports, unless only a port follows it (a host of that
  // name: "udp6:161").
  const auto only_digits = [](std::string_view t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (const std::size_t colon = rest.find(':');
      colon != std::string_view::npos && colon > 0 && !only_digits(rest.substr(colon + 1))) {
    const std::string_view word = rest.substr(0, colon);
    for (const Transport& t : kTransports) {
      // A first word that matches nothing leaves rest whole: for fe80::1 the word is fe80, and the
      // text goes on as an address.
      if (!equal_folded(word, t.name)) continue;
      if (!t.supported) {
        return refuse(AddressError::unsupported_transport,
                      "The " + std::string(t.name) + ": transport is not supported: devices are reached over UDP "
                      "(udp:, udp6:).");
      }
      out.family = t.family;
      // Kept as typed with its colon, so that device_with_port() can put it back in front.
      out.transport = std::string(rest.substr(0, colon + 1));
      rest.remove_prefix(colon + 1);
      break;
    }
  }
  if (rest.empty()) return refuse(AddressError::empty, "No device address follows " + out.transport + ".");

  std::string_view host = rest;
  std::string_view port_text;
  bool has_port = false;
  bool bracketed = false;
  if (rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return refuse(AddressError::bad_brackets, "The bracket [ is not closed.");
    // For [::1]:161 close is 4, so host is the 3 characters ::1 and after is :161.
    host = rest.substr(1, close - 1);
    const std::string_view after = rest.substr(close + 1);
    if (host.empty()) return refuse(AddressError::empty_brackets, "The brackets hold no address.");
    if (!after.empty()) {
      if (after.front() != ':') return refuse(AddressError::bad_brackets, "Only a colon and a port may follow ].");
      has_port = true;
      port_text = after.substr(1);
    }
    bracketed = true;
  } else if (rest.find(']') != std::string_view::npos) {
    return refuse(AddressError::bad_brackets, "A ] without its [.");
  } else if (const std::size_t first = rest.find(':'); first != std::string_view::npos) {
    // One colon separates host and port; more make an IPv6 address, whole.
    if (rest.find(':', first + 1) == std::string_view::npos) {
      // fe80::1:161 has several colons, so host keeps its starting value of the whole text and 161
      // is read as part of the address; a port on IPv6 needs brackets.
      host = rest.substr(0, first);
      port_text = rest.substr(first + 1);
      has_port = true;
      if (host.empty()) return refuse(AddressError::empty, "No host comes before the port.");
    }
  }

  const bool ipv6_text = host.find(':') != std::string_view::npos;
  if (bracketed && !ipv6_text) return refuse(AddressError::bad_brackets, "Only an IPv6 address goes in brackets.");
  if (ipv6_text || host.find('%') != std::string_view::npos) {
    if (ParsedAddress r = read_ipv6(host, out); r.error != AddressError::none) return r;
  } else {
    if (ParsedAddress r = read_host(host, out); r.error != AddressError::none) return r;
  }
  if (has_port) {
    std::uint16_t port = 0;
    if (ParsedAddress r = read_port(port_text, port); r.error != AddressError::none) return r;
    out.port = port;
  }
  // A name has no family yet, so only a literal address can be checked against the prefix here.
  if (out.kind == DeviceAddress::Kind::ip) {
    if (out.family == DeviceAddress::Family::v4 && out.ip.is_v6())
      return refuse(AddressError::wrong_family, "udp: is IPv4; an IPv6 address goes after udp6:.");
    if (out.family == DeviceAddress::Family::v6 && out.ip.is_v4())
      return refuse(AddressError::wrong_family, "udp6: is IPv6; an IPv4 address goes after udp: or alone.");
  }
  ParsedAddress taken;
  taken.address = std::move(out);
  return taken;
}

// Text that already has a port comes back unchanged. IPv6 is rebuilt in brackets, because a port
// simply appended would read as part of the address: udp6:fe80::1%eth0 and 161 give
// udp6:[fe80::1%eth0]:161. Everything else, refused text included, gets a colon and the port
// appended, and the port itself is not checked.
std::string device_with_port(std::string_view address_text, std::string_view port) {
  const ParsedAddress parsed = parse_device_address(address_text);
  if (parsed.ok() && parsed.address->port) return std::string(address_text);
  if (parsed.ok() && parsed.address->kind == DeviceAddress::Kind::ip && parsed.address->ip.is_v6())
    return parsed.address->transport + "[" + parsed.address->host() + "]:" + std::string(port);
  return std::string(address_text) + ":" + std::string(port);
}

}  // namespace snmp
