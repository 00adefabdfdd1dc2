// HMAC digests of the authentication protocols, checked against RFC 2202
// (MD5, SHA-1) and RFC 4231 (SHA-2) test case 2, truncated as RFC 3414 6/7
// and RFC 7860 4 prescribe.
#include <gtest/gtest.h>

#include <string>

#include "auth.h"
#include "codec_bytes.h"
#include "snmp/v3.h"

namespace {

using snmp::crypto::ByteView;


// Signs fixed messages with each HMAC protocol and compares the results with published digests cut
// to the protocol's digest_len. The tables pair a protocol number with a full digest;
// find_auth_protocol turns the number into the descriptor that auth_sign and auth_verify take, and
// bytes() hands them the string keys and messages as pointer and length. The first test also
// checks that a changed digest or message is refused, the second uses keys longer than a hash
// block, and the last pins the digest length belonging to each number.
ByteView bytes(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

struct Row {
  int id;
  // Expected key_len of the descriptor, which equals the full hash output in octets: 16 for MD5,
  // 64 for SHA-512. The key used for signing here is only 4 octets long.
  std::size_t key_len;
  const char* full_hmac;  // of "what do ya want for nothing?" under "Jefe"
};

const Row kRows[] = {
    {snmp::SNMP_AUTHPROTOCOL_HMACMD5, 16, "750c783e6ab0b503eaa86e310a5db738"},
    {snmp::SNMP_AUTHPROTOCOL_HMACSHA, 20, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    {snmp::SNMP_AUTHPROTOCOL_HMAC128SHA224, 28, "a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44"},
    {snmp::SNMP_AUTHPROTOCOL_HMAC192SHA256, 32, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {snmp::SNMP_AUTHPROTOCOL_HMAC256SHA384, 48,
     "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649"},
    {snmp::SNMP_AUTHPROTOCOL_HMAC384SHA512, 64,
     "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34"
     "d4a6b4b636e070a38bce737"},
};

TEST(AuthProtocols, TruncatedHmacMatchesPublishedVectorAndVerifies) {
  const std::string key = "Jefe", data = "what do ya want for nothing?";
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.id);
    const snmp::usm::AuthProtocol* p = snmp::usm::find_auth_protocol(r.id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->key_len, r.key_len);
    std::vector<std::uint8_t> d;
    // Must stop the test on failure: back() and pop_back() below need a non-empty d.
    ASSERT_TRUE(snmp::usm::auth_sign(*p, bytes(key), bytes(data), d));
    // Two hex digits make one octet, so MD5 with a digest_len of 12 is compared with the first 24
    // digits, 750c783e6ab0b503eaa86e31.
    EXPECT_EQ(codec_test::plain_hex(d), std::string(r.full_hmac).substr(0, p->digest_len * 2));
    EXPECT_TRUE(snmp::usm::auth_verify(*p, bytes(key), bytes(data), d));

    auto flipped = d;
    // One bit in the last octet is enough to show that the comparison runs to the end of the
    // digest.
    flipped.back() ^= 1;
    EXPECT_FALSE(snmp::usm::auth_verify(*p, bytes(key), bytes(data), flipped));
    auto shorter = d;
    shorter.pop_back();
    // The remaining octets are all correct, so only a check of the length can refuse this digest.
    EXPECT_FALSE(snmp::usm::auth_verify(*p, bytes(key), bytes(data), shorter));
    EXPECT_FALSE(snmp::usm::auth_verify(*p, bytes(key), bytes(data + "x"), d));
  }
}

// Test case 6 of RFC 2202 (80-byte key) and RFC 4231 (131-byte key): a key
// longer than the hash's block is hashed first.
TEST(AuthProtocols, KeyLongerThanTheBlockIsHashedFirst) {
  const std::string data = "Test Using Larger Than Block-Size Key - Hash Key First";
  const struct {
    int id;
    std::size_t key_bytes;
    const char* full_hmac;
  } rows[] = {
      {snmp::SNMP_AUTHPROTOCOL_HMACMD5, 80, "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {snmp::SNMP_AUTHPROTOCOL_HMACSHA, 80, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {snmp::SNMP_AUTHPROTOCOL_HMAC128SHA224, 131, "95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e"},
      {snmp::SNMP_AUTHPROTOCOL_HMAC192SHA256, 131, "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {snmp::SNMP_AUTHPROTOCOL_HMAC256SHA384, 131,
       "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952"},
      {snmp::SNMP_AUTHPROTOCOL_HMAC384SHA512, 131,
       "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e5295e64f73f"
       "63f0aec8b915a985d786598"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    const snmp::usm::AuthProtocol* p = snmp::usm::find_auth_protocol(r.id);
    ASSERT_NE(p, nullptr);
    // 80 octets exceed the 64-octet block of MD5 and SHA-1; 131 exceed both the 64 of SHA-224 and
    // SHA-256 and the 128 of SHA-384 and SHA-512.
    const std::string key(r.key_bytes, '\xaa');
    std::vector<std::uint8_t> d;
    ASSERT_TRUE(snmp::usm::auth_sign(*p, bytes(key), bytes(data), d));
    EXPECT_EQ(codec_test::plain_hex(d), std::string(r.full_hmac).substr(0, p->digest_len * 2));
  }
}

TEST(AuthProtocols, DigestLengthsOfTheSevenNumbers) {
  const std::pair<int, std::size_t> lengths[] = {{2, 12}, {3, 12}, {4, 16}, {5, 24}, {6, 32}, {7, 48}};
  for (auto [id, len] : lengths) {
    ASSERT_NE(snmp::usm::find_auth_protocol(id), nullptr);
    EXPECT_EQ(snmp::usm::find_auth_protocol(id)->digest_len, len) << id;
  }
  EXPECT_EQ(snmp::usm::find_auth_protocol(snmp::SNMP_AUTHPROTOCOL_NONE), nullptr);
  // 8 is the first number past the range 2 to 7 checked above.
  EXPECT_EQ(snmp::usm::find_auth_protocol(8), nullptr);
}

}  // namespace
