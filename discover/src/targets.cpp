/*
 * Turns a text of targets into a list of IP addresses and one of host names. parse_targets cuts
 * the text into items and hands them to one(), which tries a prefix range, a single address, a
 * dashed range and a host name in that order; an item starting with '@' names a file whose items
 * take the same way. One Collector is shared by the whole parse, so the limit and the removal of
 * duplicates hold across items and files. The first item refused ends the parse with its reason in
 * error.
 */
#include "discover/targets.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "platform/files.h"
#include "snmp/device_address.h"

namespace discover {
namespace {

std::uint32_t v4_number(const snmp::IpAddress& a) {
  const auto b = a.v4_bytes();
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

snmp::IpAddress v4_of(std::uint32_t n) {
  return snmp::IpAddress::v4({static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                              static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
}

// Three digits at most, so the value cannot overflow. from_chars takes no sign or blank for an
// unsigned, and the end check refuses trailing characters. On false, out may still have been
// written.
bool number(std::string_view text, unsigned most, unsigned& out) {
  if (text.empty() || text.size() > 3) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out <= most;
}

std::string quoted(std::string_view item) {
  std::string shown;
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
  // shown as '?' too.
  for (const char c : item.substr(0, 80)) shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  return "\"" + shown + (item.size() > 80 ? "...\"" : "\"");
}

// Collects the addresses, each once, keeping count against the limit.
class Collector {
 public:
  Collector(Targets& t, std::size_t most) : t_(t), most_(most) {}
  // False (and the reason) when the addresses would pass the limit.
  bool room_for(std::uint64_t more, std::string_view item, std::string& error) const {
    // Asked before a range is expanded, so a huge one is refused without building it. Here more is
    // the full size of the range: duplicates and addresses that add() would leave out count too.
    if (t_.addresses.size() + more <= most_) return true;
    error = quoted(item) + " makes more than " + std::to_string(most_) + " addresses" +
            (most_ == kMostAddresses ? " (a /16): name a smaller range, or insist" : ", the most a scan takes");
    return false;
  }
  // Does not check the limit itself; callers ask room_for first. A duplicate is dropped silently
  // and is not counted in left_out.
  void add(const snmp::IpAddress& a) {
    if (!scannable(a)) {
      ++t_.left_out;
      return;
    }
    if (seen_.insert(a.text()).second) t_.addresses.push_back(a);
  }
  Targets& targets() { return t_; }

 private:
  Targets& t_;
  std::size_t most_;
  std::set<std::string> seen_;
};

bool cidr(std::string_view item, Collector& c, std::string& error) {
  const std::size_t slash = item.find('/');
  const auto base = snmp::IpAddress::from_text(item.substr(0, slash));
  unsigned prefix = 0;
  if (!base || base->scope() != 0 || !number(item.substr(slash + 1), base->is_v4() ? 32 : 128, prefix)) {
    error = quoted(item) + " is no address range (ADDRESS/PREFIX)";
    return false;
  }
  if (base->is_v4()) {
    // 64 bits, because a /0 has 2^32 addresses.
    const std::uint64_t size = std::uint64_t{1} << (32 - prefix);
    if (!c.room_for(size, item, error)) return false;
    // A /0 is handled apart because shifting a 32-bit value by 32 is undefined.
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    const std::uint32_t first = v4_number(*base) & mask;
    // A network of four or more addresses: its first and last are the
    // network and the broadcast address.
    const bool ends = prefix <= 30;
    for (std::uint64_t i = ends ? 1 : 0; i < (ends ? size - 1 : size); ++i) c.add(v4_of(first + static_cast<std::uint32_t>(i)));
    c.targets().left_out += ends ? 2 : 0;
    return true;
  }
  if (prefix < 120) {
    error = quoted(item) + ": an IPv6 range may be /120 (256 addresses) at the widest";
    return false;
  }
  const unsigned size = 1u << (128 - prefix);
  if (!c.room_for(size, item, error)) return false;
  auto bytes = base->bytes();
  // From /120 on only the last byte varies, and with its host bits cleared adding up to size - 1
  // cannot carry. For a /126 ending in 5, the size is 4 and the last byte runs from 4 to 7.
  bytes[15] = static_cast<std::uint8_t>(bytes[15] & ~(size - 1));
  for (unsigned i = 0; i < size; ++i) {
    auto b = bytes;
    b[15] = static_cast<std::uint8_t>(b[15] + i);
    c.add(snmp::IpAddress::v6(b));
  }
  return true;
}

// "192.0.2.10-20" or "192.0.2.10-192.0.2.20".
bool span(std::string_view item, Collector& c, std::string& error) {
  const std::size_t dash = item.find('-');
  const auto first = snmp::IpAddress::from_dotted(item.substr(0, dash));
  const std::string_view rest = item.substr(dash + 1);
  std::optional<snmp::IpAddress> last;
  unsigned octet = 0;
  if (first && rest.find('.') != std::string_view::npos) {
    last = snmp::IpAddress::from_dotted(rest);
  } else if (first && number(rest, 255, octet)) {
    auto b = first->v4_bytes();
    b[3] = static_cast<std::uint8_t>(octet);
    last = snmp::IpAddress::v4(b);
  }
  if (!first || !last || v4_number(*last) < v4_number(*first)) {
    error = quoted(item) + " is no address range (FIRST-LAST, as 192.0.2.10-20)";
    return false;
  }
  const std::uint64_t size = std::uint64_t{v4_number(*last)} - v4_number(*first) + 1;
  if (!c.room_for(size, item, error)) return false;
  for (std::uint64_t i = 0; i < size; ++i) c.add(v4_of(v4_number(*first) + static_cast<std::uint32_t>(i)));
  return true;
}

bool one(std::string_view item, Collector& c, std::string& error) {
  if (item.find('/') != std::string_view::npos) return cidr(item, c, error);
  if (const auto ip = snmp::IpAddress::from_text(item)) {
    // An unscannable address named by itself is an error; inside a range it is only counted in
    // left_out.
    if (!scannable(*ip)) {
      error = quoted(item) + " is a broadcast, multicast or reserved address, which is never scanned";
      return false;
    }
    if (!c.room_for(1, item, error)) return false;
    c.add(*ip);
    return true;
  }
  // Host names may hold dashes as well, so only an item made of digits, dots and dashes is read as
  // a range; web-1 goes on to the name parser.
  if (item.find('-') != std::string_view::npos && item.find_first_not_of("0123456789.-") == std::string_view::npos)
    return span(item, c, error);
  const snmp::ParsedAddress parsed = snmp::parse_device_address(item);
  // Only a bare host name passes: one with a port or a transport is refused. Names are not counted
  // against the address limit.
  if (!parsed.address || parsed.address->kind != snmp::DeviceAddress::Kind::name || parsed.address->port ||
      !parsed.address->transport.empty()) {
    error = quoted(item) + " is no address, range or host name" +
            (parsed.message.empty() ? std::string() : ": " + parsed.message);
    return false;
  }
  if (std::find(c.targets().names.begin(), c.targets().names.end(), parsed.address->name) == c.targets().names.end())
    c.targets().names.push_back(parsed.address->name);
  return true;
}

// Calls each with every item in turn and stops at the first false. Items are never empty, so
// callers may use front(); they are views into text and live no longer than it. With comments on,
// '#' ends an item even without a blank before it.
template <typename Each>
bool items(std::string_view text, bool comments, const Each& each) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char ch = text[i];
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == ',') {
      ++i;
      continue;
    }
    if (comments && ch == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && std::string_view(" \t\n\r,").find(text[end]) == std::string_view::npos &&
           !(comments && text[end] == '#'))
      ++end;
    if (!each(text.substr(i, end - i))) return false;
    i = end;
  }
  return true;
}

}  // namespace

bool scannable(const snmp::IpAddress& a) {
  if (a.is_v4()) {
    const auto b = a.v4_bytes();
    return b[0] != 0 && b[0] < 224;
  }
  if (a.is_v6()) {
    const auto& b = a.bytes();
    if (b[0] == 0xff) return false;
    // An IPv4-mapped address is judged by the IPv4 rules, so the mapped form does not get a
    // multicast address through.
    if (a.unmapped().is_v4()) return scannable(a.unmapped());
    return std::any_of(b.begin(), b.end(), [](std::uint8_t x) { return x != 0; });
  }
  return false;
}

std::optional<Targets> parse_targets(std::string_view text, bool insist, std::string& error) {
  Targets t;
  Collector c(t, insist ? kMostInsisted : kMostAddresses);
  const bool ok = items(text, false, [&](std::string_view item) {
    if (item.front() != '@') return one(item, c, error);
    // items has already cut at blanks and commas, so a path cannot contain them.
    const std::string path(item.substr(1));
    std::string content;
    std::string why;
    if (path.empty() || !platform::read_file(path, kMostFileBytes, content, why)) {
      error = "targets file " + quoted(path) + ": " + (path.empty() ? "no file named" : why);
      return false;
    }
    // '#' comments count only inside files. Refusing a nested '@' keeps files from naming each
    // other in a loop.
    return items(content, true, [&](std::string_view inner) {
      if (inner.front() == '@') {
        error = quoted(inner) + ": a targets file does not name other files";
        return false;
      }
      return one(inner, c, error);
    });
  });
  if (!ok) return std::nullopt;
  if (t.addresses.empty() && t.names.empty()) {
    error = "no address to scan";
    return std::nullopt;
  }
  return t;
}

}  // namespace discover
