// The SNMPv3 message (RFC 3412 6) with USM security parameters (RFC 3414 2.4):
//
//   SNMPv3Message ::= SEQUENCE {
//     msgVersion INTEGER (3),
//     msgGlobalData SEQUENCE { msgID, msgMaxSize INTEGER, msgFlags OCTET STRING (1),
//                              msgSecurityModel INTEGER },
//     msgSecurityParameters OCTET STRING (containing UsmSecurityParameters),
//     msgData CHOICE { plaintext ScopedPDU, encryptedPDU OCTET STRING } }
//   UsmSecurityParameters ::= SEQUENCE { msgAuthoritativeEngineID OCTET STRING,
//     msgAuthoritativeEngineBoots INTEGER, msgAuthoritativeEngineTime INTEGER,
//     msgUserName OCTET STRING, msgAuthenticationParameters OCTET STRING,
//     msgPrivacyParameters OCTET STRING }
//   ScopedPDU ::= SEQUENCE { contextEngineID OCTET STRING, contextName OCTET STRING, data PDU }
//
// Building and reading are free of sockets so they can be tested and fuzzed
// on their own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ber.h"
#include "snmp/pdu.h"
#include "usm.h"

namespace snmp::mpv3 {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

// RFC 3412 6.4.
inline constexpr std::uint8_t kFlagAuth = 0x01;
inline constexpr std::uint8_t kFlagPriv = 0x02;
inline constexpr std::uint8_t kFlagReportable = 0x04;
inline constexpr std::int32_t kVersion3 = 3;  // msgVersion
inline constexpr std::int32_t kSecurityModelUsm = 3;
// Our receive buffer (the largest UDP payload over IPv4), announced as
// msgMaxSize so that agents need not shorten their answers.
inline constexpr std::int32_t kMaxSize = 65507;
// The longest request we build; one binding never comes near it.
inline constexpr std::size_t kMaxRequestSize = 4096;
// RFC 3412 6: msgMaxSize (484..2^31-1).
inline constexpr std::int32_t kMinMaxSize = 484;
inline constexpr std::size_t kMaxContext = 32;

// Everything an outgoing message is built from.
struct Outgoing {
  std::int32_t msg_id = 0;
  bool reportable = true;
  int level = SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;  // 1..3
  Bytes engine_id;
  std::uint32_t boots = 0;
  std::uint32_t time = 0;
  Bytes user_name;
  Bytes context_engine_id;
  Bytes context_name;
  const Pdu* pdu = nullptr;
  bool null_values = true;
  const usm::UserKeys* keys = nullptr;  // auth and priv as the level needs
  std::uint64_t salt = 0;               // fresh salt counter value (authPriv)
  std::size_t max_size = kMaxRequestSize;  // a longer message is not built
};

// 0, SNMPv3_MP_BUILD_ERROR (-1413: too big or unbuildable), or a USM status
// (1405 encryption failed, 1401 missing keys).
int encode(const Outgoing& m, Bytes& out);

// The parts of a received message, as views into the datagram.
struct Parsed {
  std::int32_t msg_id = 0;
  std::int32_t max_size = 0;
  std::uint8_t flags = 0;
  std::int32_t security_model = 0;
  View engine_id;
  std::uint32_t boots = 0;
  std::uint32_t time = 0;
  View user_name;
  View auth_params;
  std::size_t auth_params_offset = 0;  // from the start of the datagram
  View priv_params;
  bool encrypted = false;
  View msg_data;  // encryptedPDU contents, or the whole plaintext ScopedPDU element
};

// Structure only: the whole datagram must be one SNMPv3 message. Lengths of
// engine ID and user name are bounded (32 bytes).
[[nodiscard]] ber::Error parse(View datagram, Parsed& out);

struct Scoped {
  Bytes context_engine_id;
  Bytes context_name;
  Pdu pdu;
};

// A ScopedPDU element. With `padded` (decrypted CBC output) bytes after the
// element are allowed; otherwise the element must fill `bytes` exactly.
[[nodiscard]] ber::Error parse_scoped(View bytes, bool padded, Scoped& out);

// What the receiver expects of an answer's security: the keys of the user the
// request went out as, at the engine it went to (keys may be null for a
// discovery probe, which can take unauthenticated answers only).
struct Expect {
  const usm::UserKeys* keys = nullptr;
  Bytes engine_id;
  usm::Usm* usm = nullptr;  // time cache; null: no time check
};

enum class InStatus {
  ok,
  parse_error,      // not an SNMPv3 message we can read
  bad_flags,        // priv without auth, or a security model other than USM
  not_ours,         // authenticated for another user or engine than expected
  auth_failed,      // wrong digest
  not_in_window,    // outside the time window
  decrypt_failed,
  scoped_error,     // the (decrypted) ScopedPDU does not parse
};

// An accepted message, owning its bytes (the datagram may be gone).
struct Received {
  std::int32_t msg_id = 0;
  std::uint32_t boots = 0;
  std::uint32_t time = 0;
  Bytes engine_id;
  Bytes user_name;
  Scoped scoped;
  int level = SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
  // Set with scoped_error only (with msg_id; nothing else is): the request id
  // of a Response or Report whose header reads but whose bindings do not, or 0.
  std::int32_t unreadable_request_id = 0;
};

// The receive path of RFC 3412 7.2 and RFC 3414 3.2 for one datagram:
// structure, flags, digest, time window, decryption, ScopedPDU. `out` is
// filled on ok, and partly on scoped_error (see Received).
InStatus receive(View datagram, const Expect& expect, Received& out);

}  // namespace snmp::mpv3
