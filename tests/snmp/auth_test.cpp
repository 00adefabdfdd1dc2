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


ByteView bytes(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

struct Row {
  int id;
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
    ASSERT_TRUE(snmp::usm::auth_sign(*p, bytes(key), bytes(data), d));
    EXPECT_EQ(codec_test::plain_hex(d), std::string(r.full_hmac).substr(0, p->digest_len * 2));
    EXPECT_TRUE(snmp::usm::auth_verify(*p, bytes(key), bytes(data), d));

    auto flipped = d;
    flipped.back() ^= 1;
    EXPECT_FALSE(snmp::usm::auth_verify(*p, bytes(key), bytes(data), flipped));
    auto shorter = d;
    shorter.pop_back();
    EXPECT_FALSE(snmp::usm::auth_verify(*p, bytes(key), bytes(data), shorter));
    EXPECT_FALSE(snmp::usm::auth_verify(*p, bytes(key), bytes(data + "x"), d));
  }
}

TEST(AuthProtocols, DigestLengthsOfTheSevenNumbers) {
  const std::pair<int, std::size_t> lengths[] = {{2, 12}, {3, 12}, {4, 16}, {5, 24}, {6, 32}, {7, 48}};
  for (auto [id, len] : lengths) {
    ASSERT_NE(snmp::usm::find_auth_protocol(id), nullptr);
    EXPECT_EQ(snmp::usm::find_auth_protocol(id)->digest_len, len) << id;
  }
  EXPECT_EQ(snmp::usm::find_auth_protocol(snmp::SNMP_AUTHPROTOCOL_NONE), nullptr);
  EXPECT_EQ(snmp::usm::find_auth_protocol(8), nullptr);
}

}  // namespace
