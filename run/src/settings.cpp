#include "run/settings.h"

#include <cstddef>

#include "ops/widen.h"
#include "run/controls.h"
#include "present/utf.h"
#include "run/oid_text.h"
#include "snmp/device_address.h"

namespace run {
namespace {

// The longest text a control other than the OID field yields. The window's
// fields take no more than this, so the cut never changes what was shown.
constexpr std::size_t kMaxFieldUnits = 79;
// RFC 3411: a contextName is an SnmpAdminString of at most 32 octets.
constexpr std::size_t kMaxContextBytes = 32;
// RFC 3414 11.2: a pass phrase of at least 8 characters (net-snmp refuses shorter ones).
constexpr std::size_t kLeastPassPhrase = 8;

std::u16string read_field(WindowOps& window, int control) {
  std::u16string text = window.read_text(control);
  if (text.size() > kMaxFieldUnits) text.resize(kMaxFieldUnits);
  return text;
}

// The OID and address fields are read whole: a valid OID of 128
// sub-identifiers, or a host name of 253 bytes, is far longer than 79 units,
// and a cut one would name another object or device.
std::u16string read_whole_field(WindowOps& window, int control) { return window.read_text(control); }

}  // namespace

RequestSettings read_request_settings(WindowOps& window) {
  RequestSettings s;
  // The controls are read in this order; it has no effect on the result.
  s.address = read_whole_field(window, kAddress);
  s.port = read_field(window, kPort);
  s.version = read_field(window, kVersion);
  s.community = read_field(window, kCommunity);
  s.timeout = read_field(window, kTimeout);
  s.oid = read_whole_field(window, kOid);
  s.request_type = read_field(window, kRequestType);
  s.auth_protocol = read_field(window, kAuthProtocol);
  s.auth_user = read_field(window, kAuthUser);
  s.auth_password = read_field(window, kAuthPassword);
  s.priv_protocol = read_field(window, kPrivProtocol);
  s.priv_password = read_field(window, kPrivPassword);
  s.context = read_field(window, kContext);
  derive_community(s);
  return s;
}

void derive_community(RequestSettings& s) {
  s.community_sent = community_sent(s.context, s.community);
  s.masked_community = masked_community(s.community_sent);
}

std::u16string community_sent(const std::u16string& context, const std::u16string& community) {
  if (context.empty()) return community;
  return context + u"@" + community;
}

std::u16string masked_community(const std::u16string& community_sent) {
  std::u16string masked;
  if (!community_sent.empty()) masked.push_back(community_sent.front());
  masked += u"*******";
  return masked;
}

bool is_v2c(const RequestSettings& s) { return s.version == u"v2c"; }

bool is_v1(const RequestSettings& s) { return s.version == u"v1"; }

namespace {

bool needs_oid(const std::u16string& request_type) {
  return request_type == u"Get" || request_type == u"GetBulk" || request_type == u"GetNext";
}

// The object identifier group, the same for both versions, first failure
// only. An OID text that names no OID is refused whatever the request type:
// sent, it would ask for nothing (or for another object). True when it passed.
bool check_oid_group(const RequestSettings& s, const Warn& warn) {
  if (needs_oid(s.request_type) && s.oid.empty()) {
    warn(u"Missed OID value!");
    return false;
  }
  if (!s.oid.empty() && !parse_oid_text(s.oid)) {
    warn(u"OID value is not valid!");
    return false;
  }
  return true;
}

// What the address group says of an address the parser refuses: a
// transport of its own, anything else as not valid, with the reason on a
// line of its own where it says more than that.
std::u16string address_failure(const snmp::ParsedAddress& parsed) {
  if (parsed.error == snmp::AddressError::unsupported_transport) return ops::widen(parsed.message);
  std::u16string text = u"IP address is not valid!";
  switch (parsed.error) {
    case snmp::AddressError::empty:
    case snmp::AddressError::bad_ipv4:
    case snmp::AddressError::bad_ipv6:
      break;
    default:
      text += u"\n" + ops::widen(parsed.message);
  }
  return text;
}

// The address group: only its first failure is shown. SNMPv3 sends no
// community, so only SNMPv2c checks it. True when it passed.
bool check_address_group(const RequestSettings& s, bool check_community, const Warn& warn) {
  const char16_t* failure = nullptr;
  const snmp::ParsedAddress parsed = snmp::parse_device_address(present::utf8_lone_surrogates_replaced(s.address));
  if (!parsed.ok()) {
    warn(address_failure(parsed));
    return false;
  }
  if (s.port.empty())
    failure = u"Missed Port value!";
  else if (check_community && s.community_sent.empty())
    failure = u"Missed community string value!";
  else if (s.timeout.empty())
    failure = u"Missed time out value!";
  if (failure) warn(failure);
  return failure == nullptr;
}

}  // namespace

bool validate_v2c(const RequestSettings& s, const Warn& warn) {
  // Every group runs, even after an earlier one failed.
  const bool address_ok = check_address_group(s, true, warn);
  const bool oid_ok = check_oid_group(s, warn);
  return address_ok && oid_ok;
}

bool validate_v1(const RequestSettings& s, const Warn& warn) {
  bool ok = validate_v2c(s, warn);
  if (s.request_type == u"GetBulk") {
    warn(u"GetBulk does not exist in SNMPv1!");
    ok = false;
  }
  return ok;
}

bool validate(const RequestSettings& s, const Warn& warn) {
  if (is_v2c(s)) return validate_v2c(s, warn);
  if (is_v1(s)) return validate_v1(s, warn);
  return validate_v3(s, warn);
}

bool validate_v3(const RequestSettings& s, const Warn& warn) {
  bool ok = check_address_group(s, false, warn);
  if (!check_oid_group(s, warn)) ok = false;
  // Security group: first failure only. "None" as authentication is
  // noAuthNoPriv: no pass phrase is sent, so none is asked for.
  const bool no_auth = s.auth_protocol == u"None";
  if (s.auth_protocol.empty()) {
    warn(u"Missed Authentication Protocol value!");
    ok = false;
  } else if (s.auth_user.empty()) {
    warn(u"Missed Authentication Username value!");
    ok = false;
  } else if (!no_auth && s.auth_password.empty()) {
    warn(u"Missed Authentication Password value!");
    ok = false;
  } else if (!no_auth && s.priv_protocol != u"None" && s.priv_password.empty()) {
    warn(u"Missed Privacy Password value!");
    ok = false;
  } else if (!no_auth && present::utf8_lone_surrogates_replaced(s.auth_password).size() < kLeastPassPhrase) {
    warn(u"The authentication pass phrase has fewer than 8 characters (RFC 3414 asks for at least 8)!");
    ok = false;
  } else if (!no_auth && s.priv_protocol != u"None" && present::utf8_lone_surrogates_replaced(s.priv_password).size() < kLeastPassPhrase) {
    warn(u"The privacy pass phrase has fewer than 8 characters (RFC 3414 asks for at least 8)!");
    ok = false;
  }
  // No agent serves a longer context: nothing is sent for one.
  if (present::utf8_lone_surrogates_replaced(s.context).size() > kMaxContextBytes) {
    warn(u"Context value is longer than 32 bytes!");
    ok = false;
  }
  return ok;
}

std::u16string field_text(const RequestSettings& s, int control) {
  switch (control) {
    case kAddress: return s.address;
    case kPort: return s.port;
    case kVersion: return s.version;
    case kCommunity: return s.community;
    case kContext: return s.context;
    case kAuthProtocol: return s.auth_protocol;
    case kAuthUser: return s.auth_user;
    case kAuthPassword: return s.auth_password;
    case kPrivProtocol: return s.priv_protocol;
    case kPrivPassword: return s.priv_password;
    case kTimeout: return s.timeout;
    case kRequestType: return s.request_type;
    case kOid: return s.oid;
    default: return {};
  }
}

std::optional<ops::RunDescription> describe(const RequestSettings& s, bool subtree_only) {
  ops::RunDescription d;
  const std::u16string& type = s.request_type;
  if (type == u"Get") d.request = ops::Request::get;
  else if (type == u"Walk") d.request = ops::Request::walk;
  else if (type == u"GetBulk") d.request = ops::Request::get_bulk;
  else if (type == u"GetNext") d.request = ops::Request::get_next;
  else if (type == u"Set") d.request = ops::Request::set;
  else return std::nullopt;
  d.device = device_of(s);
  if (const std::optional<snmp::Oid> oid = parse_oid_text(s.oid)) d.oid = oid->get_printable();
  d.walk.subtree_only = subtree_only;
  return d;
}

ops::Device device_of(const RequestSettings& s) {
  ops::Device d;
  d.version = is_v2c(s) ? snmp::version2c : is_v1(s) ? snmp::version1 : snmp::version3;
  d.address = present::utf8_lone_surrogates_replaced(s.address);
  d.port = present::utf8_lone_surrogates_replaced(s.port);
  d.timeout = present::utf8_lone_surrogates_replaced(s.timeout);
  d.retries = s.retries;
  // A community-based version sends the community (with the context in front
  // of it); SNMPv3 sends no community and gets the context alone in its place.
  d.community = present::utf8_lone_surrogates_replaced(d.version == snmp::version3 ? s.context : s.community_sent);
  d.masked_community = s.masked_community;
  if (d.version == snmp::version3) {
    d.auth_protocol = present::utf8_lone_surrogates_replaced(s.auth_protocol);
    d.user_name = present::utf8_lone_surrogates_replaced(s.auth_user);
    d.auth_password = present::utf8_lone_surrogates_replaced(s.auth_password);
    d.priv_protocol = present::utf8_lone_surrogates_replaced(s.priv_protocol);
    d.priv_password = present::utf8_lone_surrogates_replaced(s.priv_password);
  }
  return d;
}

bool is_ipv4_address(const std::u16string& text) {
  const std::string bytes = present::utf8_lone_surrogates_replaced(text);
  int pieces = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == '.') {  // runs of dots, and dots at either end, make no piece
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < bytes.size() && bytes[end] != '.') ++end;
    unsigned value = 0;
    for (std::size_t k = i; k < end; ++k) {
      const char c = bytes[k];
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
      if (value > 255) value = 256;  // stays "too large" however many digits follow
    }
    if (value > 255) return false;
    ++pieces;
    i = end;
  }
  return pieces == 4;
}

void set_walk_speed(ops::WalkOptions& walk, int max_repetitions, bool fast,
                    std::shared_ptr<const mib::Store> subtrees) {
  walk.max_repetitions = max_repetitions;
  walk.fast = fast;
  if (!fast || !subtrees) return;
  walk.subtrees = [store = std::move(subtrees)](const std::vector<std::uint32_t>& node) {
    std::vector<std::vector<std::uint32_t>> below;
    for (const mib::Node* child : store->children(node)) below.push_back(child->oid);
    return below;
  };
}

}  // namespace run
