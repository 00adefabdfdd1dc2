// libFuzzer target over the device address texts operators type (the address
// field, the command line's ADDRESS, --listen-address): snmp's one parser,
// the numeric readers beside it, and the label the front ends show.
//
// Whatever the text, nothing crashes and every refusal has its sentence. A
// taken text keeps its limits (a name of at most 253 bytes, labels of at
// most 63, a port of 1 to 65535), and its label (device_with_port) reads
// back as the same device: the same host, family and port. A numeric
// address prints as a text that reads back as the same address.
//
// Seeds: corpus/address/*.txt, one text per file.
#include <cstdint>
#include <string>
#include <string_view>

#include "snmp/address.h"
#include "snmp/device_address.h"
#include "snmp/ip.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)snmp::UdpAddress(text);

  if (const auto ip = snmp::IpAddress::from_text(text)) {
    const auto again = snmp::IpAddress::from_text(snmp::IpAddress::v6(ip->bytes()).text());
    if (ip->is_v6()) check(again && again->bytes() == ip->bytes());
    const auto dotted = snmp::IpAddress::from_text(ip->text());
    if (ip->is_v4()) check(dotted && *dotted == *ip);
  }

  const snmp::ParsedAddress parsed = snmp::parse_device_address(text);
  if (!parsed.ok()) {
    check(parsed.error != snmp::AddressError::none);
    check(!parsed.message.empty() && parsed.message.back() == '.');
    return 0;
  }
  const snmp::DeviceAddress& a = *parsed.address;
  check(!a.host().empty());
  if (a.port) check(*a.port != 0);
  if (a.kind == snmp::DeviceAddress::Kind::name) {
    std::string_view name = a.name;
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    check(!name.empty() && name.size() <= snmp::kMaxHostName);
    std::size_t label = 0;
    for (const char c : name) {
      label = c == '.' ? 0 : label + 1;
      check(label <= snmp::kMaxLabel);
    }
  } else {
    check(a.ip.is_v4() || a.ip.is_v6());
    if (a.family == snmp::DeviceAddress::Family::v4) check(a.ip.is_v4());
    if (a.family == snmp::DeviceAddress::Family::v6) check(a.ip.is_v6());
  }

  const std::string label = snmp::device_with_port(text, "161");
  const snmp::ParsedAddress back = snmp::parse_device_address(label);
  check(back.ok());
  check(back.address->host() == a.host());
  check(back.address->family == a.family);
  check(back.address->port.value_or(0) == a.port.value_or(161));
  return 0;
}
