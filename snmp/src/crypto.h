// Thin wrappers over OpenSSL 3 for the user-based security model: hashes,
// HMAC, block ciphers and random numbers. OpenSSL headers stay in crypto.cpp;
// nothing here formats a key as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <span>
#include <vector>

namespace snmp::crypto {

using ByteView = std::span<const std::uint8_t>;

// Bytes that hold key material or a pass phrase: wiped when they go, and never
// printed (a test failure shows only their length).
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::size_t n) : b_(n, 0) {}
  SecretBytes(const std::uint8_t* p, std::size_t n) : b_(p, p + n) {}
  explicit SecretBytes(ByteView v) : b_(v.begin(), v.end()) {}
  SecretBytes(const SecretBytes& o) : b_(o.b_) {}
  SecretBytes(SecretBytes&& o) noexcept;
  SecretBytes& operator=(const SecretBytes& o);
  SecretBytes& operator=(SecretBytes&& o) noexcept;
  ~SecretBytes() { wipe(); }

  std::size_t size() const { return b_.size(); }
  bool empty() const { return b_.empty(); }
  std::uint8_t* data() { return b_.data(); }
  const std::uint8_t* data() const { return b_.data(); }
  std::uint8_t& operator[](std::size_t i) { return b_[i]; }
  std::uint8_t operator[](std::size_t i) const { return b_[i]; }
  ByteView view() const { return {b_.data(), b_.size()}; }
  void append(ByteView v);
  // Shortens to n bytes, wiping the cut tail first.
  void truncate(std::size_t n);
  void wipe();

  friend bool operator==(const SecretBytes& a, const SecretBytes& b);

 private:
  std::vector<std::uint8_t> b_;
};

// GoogleTest and friends print through this: the length only, never the bytes.
void PrintTo(const SecretBytes& s, std::ostream* os);

enum class Hash { md5, sha1, sha224, sha256, sha384, sha512 };

std::size_t hash_size(Hash h);
// HMAC block size: 64 up to SHA-256, 128 for SHA-384 and SHA-512.
std::size_t hash_block_size(Hash h);

// One-shot digest over the concatenation of the parts. False on a crypto failure.
[[nodiscard]] bool digest(Hash h, std::initializer_list<ByteView> parts, SecretBytes& out);

// Hashes `total` bytes made by repeating `pattern` cyclically (RFC 3414 A.2.1).
[[nodiscard]] bool digest_repeated(Hash h, ByteView pattern, std::size_t total, SecretBytes& out);

// Full HMAC of data under key.
[[nodiscard]] bool hmac(Hash h, ByteView key, ByteView data, std::vector<std::uint8_t>& out);

// Constant-time comparison of two equal-length byte runs; false if lengths differ.
bool equal_ct(ByteView a, ByteView b);

enum class Cipher { des_cbc, des_ede3_cbc, aes128_cfb, aes192_cfb, aes256_cfb, idea_cfb };

// False when the crypto library offers no such cipher (IDEA on most builds).
// The first question about DES or IDEA loads OpenSSL's legacy provider.
bool cipher_available(Cipher c);
// True for the ciphers that only OpenSSL's legacy provider has (DES, IDEA).
bool cipher_in_legacy_provider(Cipher c);
std::size_t cipher_key_size(Cipher c);

// Runs the cipher with padding switched off. For the CBC ciphers the input
// length must be a multiple of 8. False on any failure.
[[nodiscard]] bool run_cipher(Cipher c, bool encrypt, ByteView key, ByteView iv, ByteView in,
                              std::vector<std::uint8_t>& out);

// Cryptographically strong random bytes. False when the generator fails.
[[nodiscard]] bool random_bytes(std::uint8_t* p, std::size_t n);

}  // namespace snmp::crypto
