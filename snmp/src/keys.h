// Pass phrase to key, key localisation and fitting a privacy key to its cipher
// (RFC 3414 A.2 and 2.6, RFC 7860 for the SHA-2 hashes, and the two ways of
// lengthening a key for ciphers that need more than the hash gives).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "crypto.h"

namespace snmp::usm {

// RFC 3414 A.2.1: hash 1,048,576 bytes of the pass phrase repeated. False for
// an empty pass phrase or a crypto failure.
[[nodiscard]] bool password_to_key(crypto::Hash h, crypto::ByteView password, crypto::SecretBytes& ku);

// RFC 3414 2.6: Kul = H(Ku || engineID || Ku).
[[nodiscard]] bool localize_key(crypto::Hash h, crypto::ByteView ku, crypto::ByteView engine_id,
                                crypto::SecretBytes& kul);

// Both steps at once. The keys made are kept in a cache that every thread and
// every v3MP of the process share (keys.cpp), so that a second run to the same
// device derives none.
[[nodiscard]] bool localized_key(crypto::Hash h, crypto::ByteView password, crypto::ByteView engine_id,
                                 crypto::SecretBytes& kul);

enum class KeyExtension {
  none,         // the localised key is long enough: cut it
  hash_append,  // append H(key so far) until long enough (AES-192/256 "Blumenthal" style)
  triple_des,   // append localized_key(previous piece, engineID) until long enough (3DES draft style)
};

// Cuts or lengthens the localised privacy key to `need` bytes. False when a
// key that is too short cannot be lengthened with `ext`, or on crypto failure.
[[nodiscard]] bool fit_priv_key(crypto::Hash h, KeyExtension ext, const crypto::SecretBytes& kul,
                                std::size_t need, crypto::ByteView engine_id, crypto::SecretBytes& out);

// RFC 3414 5: the KeyChange value (random || delta, each as long as the
// keys) that turns old_key into new_key, with `random` as its first half.
// Both keys and the random part must have the same length. False on crypto
// failure or unequal lengths.
[[nodiscard]] bool key_change(crypto::Hash h, crypto::ByteView old_key, crypto::ByteView new_key,
                              crypto::ByteView random, std::vector<std::uint8_t>& value);

}  // namespace snmp::usm
