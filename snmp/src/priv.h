// Privacy protocols of the user-based security model: CBC-DES (RFC 3414 8),
// triple-DES EDE in CBC mode (the 3DES-EDE draft), AES in CFB-128 mode
// (RFC 3826, also with 192- and 256-bit keys) and IDEA where the crypto
// library offers it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "crypto.h"
#include "keys.h"

namespace snmp {

// How one privacy protocol works. Every module in the registry points at one.
struct PrivAlgorithm {
  enum class Kind { des, triple_des, aes, idea };
  int id;
  const char* name;
  Kind kind;
  crypto::Cipher cipher;
  std::size_t key_len;  // bytes of the fitted privacy key
  usm::KeyExtension extension;
};

namespace usm {

// The algorithm for a number from the engine's own table (2, 3, 4, 9, 20..24), or nullptr.
const PrivAlgorithm* find_priv_algorithm(int id);

// Fits the localised privacy key (made with the auth hash) to the algorithm.
[[nodiscard]] bool make_priv_key(const PrivAlgorithm& a, crypto::Hash h, const crypto::SecretBytes& kul,
                                 crypto::ByteView engine_id, crypto::SecretBytes& key);

// Encrypts a serialised scopedPDU. `salt` is a fresh value of the registry's
// salt counter; boots and time are the ones the message carries. Fills the
// privacy parameters (8 bytes) and the ciphertext. 1400 or 1405.
int priv_encrypt(const PrivAlgorithm& a, const crypto::SecretBytes& key, std::uint32_t boots, std::uint32_t time,
                 std::uint64_t salt, crypto::ByteView plain, std::vector<std::uint8_t>& priv_params,
                 std::vector<std::uint8_t>& cipher_text);

// Decrypts an encryptedPDU. 1400, or 1406 for a malformed or undecryptable one
// (wrong sizes, or a plaintext that does not start with a SEQUENCE tag).
int priv_decrypt(const PrivAlgorithm& a, const crypto::SecretBytes& key, std::uint32_t boots, std::uint32_t time,
                 crypto::ByteView priv_params, crypto::ByteView cipher_text, std::vector<std::uint8_t>& plain);

}  // namespace usm
}  // namespace snmp
