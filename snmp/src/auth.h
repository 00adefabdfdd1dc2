// Authentication protocols of the user-based security model: HMAC-MD5-96 and
// HMAC-SHA-96 (RFC 3414 6 and 7) and the four HMAC-SHA-2 protocols (RFC 7860 4).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "crypto.h"

namespace snmp::usm {

struct AuthProtocol {
  int id;
  const char* name;
  crypto::Hash hash;
  std::size_t digest_len;  // length of msgAuthenticationParameters
  std::size_t key_len;     // length of the localised key
};

// The protocol for a number, or nullptr for "none" (1) and unknown numbers.
const AuthProtocol* find_auth_protocol(int id);

// The truncated HMAC of the whole message, whose authentication-parameters
// field must already hold zero bytes. False on crypto failure.
[[nodiscard]] bool auth_sign(const AuthProtocol& p, crypto::ByteView key, crypto::ByteView whole_message,
                             std::vector<std::uint8_t>& digest);

// Checks a received digest in constant time; `whole_message` has the field zeroed.
// A digest of the wrong length never verifies.
bool auth_verify(const AuthProtocol& p, crypto::ByteView key, crypto::ByteView whole_message,
                 crypto::ByteView received);

}  // namespace snmp::usm
