// The record of one run's inputs, how it is read from the window and validated.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "mib/store.h"
#include "ops/device.h"
#include "ops/run.h"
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
// Sets community_sent and masked_community from the record's fields.
void derive_community(RequestSettings& s);
std::u16string masked_community(const std::u16string& community_sent);

bool is_v2c(const RequestSettings& s);
// True when `version` is exactly "v1": SNMPv1, community-based like SNMPv2c.
bool is_v1(const RequestSettings& s);
// Where validation says what it refuses: each failing group's message.
using Warn = std::function<void(const std::u16string& message)>;
// Says each failing group's message through warn; true when none was said.
bool validate_v2c(const RequestSettings& s, const Warn& warn);
// As validate_v2c, and GetBulk, which SNMPv1 lacks, is refused.
bool validate_v1(const RequestSettings& s, const Warn& warn);
// The version's validation: validate_v2c, validate_v1 or validate_v3.
bool validate(const RequestSettings& s, const Warn& warn);
bool validate_v3(const RequestSettings& s, const Warn& warn);
// The same, each message in the window's Warning box.
inline Warn warn_in(WindowOps& window) {
  return [&window](const std::u16string& message) { window.warn(message); };
}

// The run a record asks for: its device, request, OID (in plain dotted form,
// as validation accepted it; empty for a Walk from the start) and, for a
// Walk, whether it ends past its subtree. Nothing for a request type the
// engine does not know. A Set's bindings and a table's limits are the
// caller's to add.
std::optional<ops::RunDescription> describe(const RequestSettings& s, bool subtree_only = false);
// What each GetBulk of the run asks for, and whether a Walk is a fast one,
// split at the subtrees `subtrees` knows right below each node (nullptr: at
// each arc's next number alone).
void set_walk_speed(ops::WalkOptions& walk, int max_repetitions, bool fast,
                    std::shared_ptr<const mib::Store> subtrees);

// The device a record names, as the workers take it: SNMPv1 and SNMPv2c send
// community_sent, SNMPv3 the context alone (as the contextName) and its
// security fields. Every text in UTF-8 (present/utf.h: a lone surrogate as U+FFFD).
ops::Device device_of(const RequestSettings& s);

// The classic test of a dotted IPv4 address (runs of dots count as one); the
// address group reads addresses with snmp::parse_device_address instead.
bool is_ipv4_address(const std::u16string& text);
using ops::parse_int;

}  // namespace run
