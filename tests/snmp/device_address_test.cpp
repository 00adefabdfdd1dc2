// The one reader of device address texts: what it takes, what it refuses and
// why, the label the front ends show, and what an address looks up to.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "snmp/device_address.h"
#include "snmp/ip.h"
#include "snmp/resolve.h"
#include "transport.h"

namespace {

using snmp::AddressError;
using snmp::DeviceAddress;

TEST(DeviceAddress, TakesAddressesNamesPortsAndNetSnmpsPrefixes) {
  struct Case {
    const char* text;
    DeviceAddress::Kind kind;
    const char* host;
    std::optional<std::uint16_t> port;
    // Stays any unless a prefix was read. A prefix binds names as well as addresses:
    // "udp6:core-sw1" is a name with family v6, so the family must travel with the name until it
    // is looked up.
    DeviceAddress::Family family;
  };
  using K = DeviceAddress::Kind;
  using F = DeviceAddress::Family;
  const Case cases[] = {
      {"192.0.2.1", K::ip, "192.0.2.1", std::nullopt, F::any},
      {"010.000.000.001", K::ip, "10.0.0.1", std::nullopt, F::any},  // decimal, as the window always read it
      {"192.0.2.1:1161", K::ip, "192.0.2.1", 1161, F::any},
      {"2001:db8::1", K::ip, "2001:db8::1", std::nullopt, F::any},
      {"::1", K::ip, "::1", std::nullopt, F::any},
      // A bare IPv6 address is never split at its last colon.
      {"2001:db8::1:161", K::ip, "2001:db8::1:161", std::nullopt, F::any},
      {"[2001:db8::1]:1161", K::ip, "2001:db8::1", 1161, F::any},
      {"[::1]", K::ip, "::1", std::nullopt, F::any},
      {"fe80::1%eth0", K::ip, "fe80::1%eth0", std::nullopt, F::any},
      {"[fe80::1%eth0]:161", K::ip, "fe80::1%eth0", 161, F::any},
      {"::ffff:192.0.2.1", K::ip, "::ffff:192.0.2.1", std::nullopt, F::any},
      {"core-sw1", K::name, "core-sw1", std::nullopt, F::any},
      {"core-sw1.example.net", K::name, "core-sw1.example.net", std::nullopt, F::any},
      {"core-sw1.example.net.", K::name, "core-sw1.example.net.", std::nullopt, F::any},
      {"core_sw1:1161", K::name, "core_sw1", 1161, F::any},
      {"udp:192.0.2.1:161", K::ip, "192.0.2.1", 161, F::v4},
      {"udp:core-sw1", K::name, "core-sw1", std::nullopt, F::v4},
      {"udp6:[::1]:1161", K::ip, "::1", 1161, F::v6},
      {"udp6:core-sw1", K::name, "core-sw1", std::nullopt, F::v6},
      {"udpv6:::1", K::ip, "::1", std::nullopt, F::v6},
      {"UDPIPV6:[2001:db8::1]", K::ip, "2001:db8::1", std::nullopt, F::v6},
      {"udp6:161", K::name, "udp6", 161, F::any},  // a port alone after it: a host of that name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const snmp::ParsedAddress p = snmp::parse_device_address(c.text);
    // This has to be an ASSERT: the lines below dereference the optional address, which holds
    // nothing after a refusal. The parser's message is printed to show why a good form was
    // refused.
    ASSERT_TRUE(p.ok()) << p.message;
    EXPECT_EQ(p.address->kind, c.kind);
    EXPECT_EQ(p.address->host(), c.host);
    EXPECT_EQ(p.address->port, c.port);
    EXPECT_EQ(p.address->family, c.family);
  }
  // A numeric zone is the scope itself; a named one waits for its lookup.
  const snmp::ParsedAddress numbered = snmp::parse_device_address("fe80::1%7");
  ASSERT_TRUE(numbered.ok());
  // The scope is read from the text without asking the system for an interface, so the test passes
  // on a machine that has no interface 7.
  EXPECT_EQ(numbered.address->ip.scope(), 7u);
  EXPECT_EQ(numbered.address->host(), "fe80::1%7");
}

// Every bad form, and why: nothing of these is ever sent.
TEST(DeviceAddress, RefusesBadFormsWithAReason) {
  // One byte over the 63 a label may have. With ".example.net" behind it the whole name is only 76
  // bytes, so the total length cannot be what refuses it.
  const std::string label64(64, 'a');
  // Three labels of 63, one of 62 and three dots make 189 + 62 + 3 = 254 bytes. No label is over
  // its own limit, so only the length of the whole name can be the reason.
  const std::string name254 = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                              std::string(62, 'd');
  // Dropping the last 'd' leaves exactly 253 bytes with the labels still within bounds. It is the
  // longest name taken, checked after the loop.
  const std::string name253 = name254.substr(0, 253);
  struct Case {
    // A std::string and not a char pointer, because one row holds a NUL byte in the middle. A
    // pointer would end that text at "core", which is a good name, and the row would test nothing.
    std::string text;
    AddressError error;
    // Only a fragment is compared, so the wording can change around it. Keep the part that tells
    // the reason, such as the limit or the prefix to use instead.
    const char* says;  // a part of the message
  };
  const Case cases[] = {
      {"", AddressError::empty, "No device address"},
      {"udp6:", AddressError::empty, "follows udp6:"},
      {":161", AddressError::empty, "No host"},
      {std::string(513, 'a'), AddressError::too_long, "512 bytes"},
      {name254, AddressError::name_too_long, "253 bytes"},
      {label64 + ".example.net", AddressError::label_too_long, "63 bytes"},
      {"[]", AddressError::empty_brackets, "no address"},
      {"[]:161", AddressError::empty_brackets, "no address"},
      {"[::1", AddressError::bad_brackets, "not closed"},
      {"::1]", AddressError::bad_brackets, "without its ["},
      {"[::1]161", AddressError::bad_brackets, "follow ]"},
      {"[192.0.2.1]:161", AddressError::bad_brackets, "IPv6 address"},
      {"[core-sw1]", AddressError::bad_brackets, "IPv6 address"},
      {"192.0.2.1:0", AddressError::port_out_of_range, "1 to 65535"},
      {"[::1]:0", AddressError::port_out_of_range, "1 to 65535"},
      {"core-sw1:65536", AddressError::port_out_of_range, "1 to 65535"},
      {"core-sw1:99999999999", AddressError::port_out_of_range, "1 to 65535"},
      {"core-sw1:", AddressError::bad_port, "No port"},
      {"core-sw1:16x", AddressError::bad_port, "not a number"},
      {"core-sw1:-1", AddressError::bad_port, "not a number"},
      {"core sw1", AddressError::space, "space"},
      {"192.0.2.1 ", AddressError::space, "space"},
      {" 192.0.2.1", AddressError::space, "space"},
      {"core\tsw1", AddressError::control_character, "control character"},
      {std::string("core\0sw1", 8), AddressError::control_character, "control character"},
      {"core\x7fsw1", AddressError::control_character, "control character"},
      {"10.0.0", AddressError::bad_ipv4, "IPv4"},
      {"10..0.0.1", AddressError::bad_ipv4, "IPv4"},
      {"256.1.1.1", AddressError::bad_ipv4, "IPv4"},
      {"0010.0.0.1", AddressError::bad_ipv4, "IPv4"},
      {"0x7f.1", AddressError::bad_ipv4, "IPv4"},  // the resolver would read it as a number
      {"2001:db8::g", AddressError::bad_ipv6, "IPv6"},
      {"1:2:3:4:5:6:7:8:9", AddressError::bad_ipv6, "IPv6"},
      {"fe80::1%", AddressError::bad_zone, "zone"},
      {"2001:db8::1%eth0", AddressError::bad_zone, "link-local"},
      {"fe80::1%eth/0", AddressError::bad_zone, "interface"},
      {"fe80::1%0", AddressError::bad_zone, "interface"},
      {"core..example", AddressError::bad_name, "empty part"},
      {".core", AddressError::bad_name, "empty part"},
      {"-core", AddressError::bad_name, "hyphen"},
      {"core-.example", AddressError::bad_name, "hyphen"},
      {"core*sw1", AddressError::bad_name, "'*'"},
      {"core/sw1", AddressError::bad_name, "'/'"},
      {"r\xc3\xa9seau", AddressError::bad_name, "ASCII"},
      {"udp:[::1]", AddressError::wrong_family, "udp6:"},
      {"udp6:192.0.2.1", AddressError::wrong_family, "udp:"},
      {"tcp:192.0.2.1", AddressError::unsupported_transport, "The tcp: transport"},
      {"tcp6:[::1]:161", AddressError::unsupported_transport, "The tcp6: transport"},
      {"unix:/var/agentx/master", AddressError::unsupported_transport, "The unix: transport"},
      {"dtlsudp:core-sw1:10161", AddressError::unsupported_transport, "The dtlsudp: transport"},
      {"TLSTCP:core-sw1", AddressError::unsupported_transport, "The tlstcp: transport"},
  };
  for (const Case& c : cases) {
    // Long texts are cut to 80 bytes in the trace, so a failure in the 513-byte row stays
    // readable.
    SCOPED_TRACE(c.text.size() > 80 ? c.text.substr(0, 80) + "..." : c.text);
    const snmp::ParsedAddress p = snmp::parse_device_address(c.text);
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.error, c.error);
    EXPECT_NE(p.message.find(c.says), std::string::npos) << p.message;
    // The messages are whole sentences, so each ends with a full stop, whichever fragment the row
    // looks for.
    EXPECT_EQ(p.message.back(), '.');
  }
  // The limits themselves are taken.
  EXPECT_TRUE(snmp::parse_device_address(name253).ok());
  // Both upper limits in one text: a label of 63 bytes and port 65535. The loop above refuses the
  // next value of each, 64 and 65536.
  EXPECT_TRUE(snmp::parse_device_address(std::string(63, 'a') + ".net:65535").ok());
}

// The given port is a default that is used only when the text has none. IPv6 gets brackets, since
// "2001:db8::1:161" would read as an address with one more group, and the udp6: prefix is kept
// because it limits the family.
TEST(DeviceAddress, LabelsWithTheirPortReadBackAsTheSameDevice) {
  const struct {
    const char* text;
    const char* port;
    const char* label;
  } cases[] = {
      {"192.0.2.1", "161", "192.0.2.1:161"},
      {"core-sw1", "1161", "core-sw1:1161"},
      {"core-sw1:1161", "161", "core-sw1:1161"},  // the address's own port wins
      {"2001:db8::1", "161", "[2001:db8::1]:161"},
      {"udp6:::1", "1161", "udp6:[::1]:1161"},
      {"[::1]:1161", "161", "[::1]:1161"},
      {"10.0.0", "161", "10.0.0:161"},  // refused: as typed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(snmp::device_with_port(c.text, c.port), c.label);
  }
}

TEST(IpAddressText, FamiliesMappedAddressesAndEndpoints) {
  // Capitals and written-out zero groups go in, and the short lower-case form comes out. Text made
  // from an address can therefore differ from what was typed.
  const auto v6 = snmp::IpAddress::from_text("2001:DB8:0:0::7");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->text(), "2001:db8::7");
  EXPECT_EQ(snmp::endpoint_text(*v6, 49152), "[2001:db8::7]:49152");
  const auto v4 = snmp::IpAddress::from_text("192.0.2.7");
  ASSERT_TRUE(v4);
  EXPECT_EQ(snmp::endpoint_text(*v4, 162), "192.0.2.7:162");
  const auto mapped = snmp::IpAddress::from_text("::ffff:192.0.2.7");
  ASSERT_TRUE(mapped);
  // A mapped address stays IPv6 until unmapped() is called, so a plain comparison with the IPv4
  // address is not enough. That is why same_host() exists beside ==.
  EXPECT_TRUE(mapped->is_v6());
  EXPECT_EQ(mapped->unmapped(), *v4);
  EXPECT_TRUE(mapped->same_host(*v4));
  EXPECT_FALSE(v6->same_host(*v4));
  EXPECT_FALSE(snmp::IpAddress::from_text("::1%eth0"));  // no interface name is looked up here
  // The transport's test of who may answer: the same port, and the same host
  // with the IPv4-mapped form counting as its IPv4 address.
  using snmp::detail::Endpoint;
  EXPECT_TRUE(snmp::detail::same_peer(Endpoint{*mapped, 161}, Endpoint{*v4, 161}));
  // The host matches through its mapped form here, so the port alone decides. In the next line the
  // ports match and the host decides.
  EXPECT_FALSE(snmp::detail::same_peer(Endpoint{*mapped, 162}, Endpoint{*v4, 161}));
  EXPECT_FALSE(snmp::detail::same_peer(Endpoint{*v6, 161}, Endpoint{*v4, 161}));
}

TEST(Resolve, AnAddressIsItsOwnAndStopComesFirst) {
  const snmp::ParsedAddress p = snmp::parse_device_address("[::1]:1161");
  ASSERT_TRUE(p.ok());
  // An address needs no lookup, so 10 ms is ample and no cancel object is passed. The result holds
  // the address alone: port 1161 stays in the parsed text's own field.
  const snmp::Resolution r = snmp::resolve(*p.address, std::chrono::milliseconds(10), nullptr);
  ASSERT_EQ(r.status, snmp::Resolution::Status::found);
  ASSERT_EQ(r.addresses.size(), 1u);
  EXPECT_EQ(r.addresses[0].text(), "::1");

  // The parser checks only how a zone is written, so this text is accepted. Whether the interface
  // exists is found out by resolve(), which answers not_found and names the zone in its reason.
  const snmp::ParsedAddress zoned = snmp::parse_device_address("fe80::1%no-such-if0");
  ASSERT_TRUE(zoned.ok());
  const snmp::Resolution none = snmp::resolve(*zoned.address, std::chrono::milliseconds(10), nullptr);
  EXPECT_EQ(none.status, snmp::Resolution::Status::not_found);
  EXPECT_NE(none.reason.find("no-such-if0"), std::string::npos);

  const auto cancel = snmp::Cancel::make();
  // Triggered before the call, so the stop must win even over a name that would resolve. A later
  // trigger would make the outcome depend on timing.
  cancel->trigger();
  const snmp::ParsedAddress name = snmp::parse_device_address("localhost");
  EXPECT_EQ(snmp::resolve(*name.address, std::chrono::seconds(1), cancel.get()).status,
            snmp::Resolution::Status::stopped);
}

}  // namespace
