// The record of one run's inputs, how it is read from the window and validated.
#pragma once

#include <string>

#include "ops/device.h"
#include "ops/parse_int.h"
#include "run/window_ops.h"

namespace run {

struct RequestSettings {
  std::u16string address;
  std::u16string port;
  std::u16string version;
  std::u16string community;
  std::u16string context;
  std::u16string auth_protocol;
  std::u16string auth_user;
  std::u16string auth_password;
  std::u16string priv_protocol;
  std::u16string priv_password;
  std::u16string timeout;
  std::u16string request_type;
  std::u16string oid;
  // Resends after the first send of each request: the program's one, or a
  // saved device's own (no field of the window holds it).
  int retries = 1;
  // Derived right after reading.
  std::u16string community_sent;    // context "@" community, or community alone
  std::u16string masked_community;  // first unit of community_sent and "*******"
};

// Reads the thirteen controls and derives community_sent and masked_community.
RequestSettings read_request_settings(WindowOps& window);
// The text of a control as a record holds it: what a window made of kept
// settings (a terminal's, a table's refresh) answers read_text with; "" for
// any other control.
std::u16string field_text(const RequestSettings& s, int control);
std::u16string community_sent(const std::u16string& context, const std::u16string& community);
std::u16string masked_community(const std::u16string& community_sent);

bool is_v2c(const RequestSettings& s);
// True when `version` is exactly "v1": SNMPv1, community-based like SNMPv2c.
bool is_v1(const RequestSettings& s);
// Show each failing group's message through window.warn; true when none was shown.
bool validate_v2c(const RequestSettings& s, WindowOps& window);
// As validate_v2c, and GetBulk, which SNMPv1 lacks, is refused.
bool validate_v1(const RequestSettings& s, WindowOps& window);
// The version's validation: validate_v2c, validate_v1 or validate_v3.
bool validate(const RequestSettings& s, WindowOps& window);
bool validate_v3(const RequestSettings& s, WindowOps& window);

// The device a record names, as the workers take it: SNMPv1 and SNMPv2c send
// community_sent, SNMPv3 the context alone (as the contextName) and its
// security fields. Every text in UTF-8 (to_utf8).
ops::Device device_of(const RequestSettings& s);

// The classic test of a dotted IPv4 address (runs of dots count as one); the
// address group reads addresses with snmp::parse_device_address instead.
bool is_ipv4_address(const std::u16string& text);
// Each UTF-16 unit on its own: 1, 2 or 3 bytes; surrogates are not combined.
std::string to_utf8(const std::u16string& text);
using ops::parse_int;

}  // namespace run
