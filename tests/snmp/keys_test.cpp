// Pass phrase to key, localisation and privacy-key fitting against published
// vectors (RFC 3414 appendix A.3) and vectors computed independently with
// Python's hashlib, e.g. for the triple-DES key extension:
//
//   def p2k(h, pw): return hashlib.new(h, (pw * (1048576 // len(pw) + 2))[:1048576]).digest()
//   def loc(h, ku, e): return hashlib.new(h, ku + e + ku).digest()
//   kul = loc('md5', p2k('md5', b'maplesyrup'), e)
//   ext = (kul + loc('md5', p2k('md5', kul), e))[:32]
//
// Only these public test keys are ever shown as hex.
#include <gtest/gtest.h>

#include <string>

#include "codec_bytes.h"
#include "crypto.h"
#include "keys.h"
#include "priv.h"
#include "snmp/v3.h"

namespace {

using snmp::crypto::ByteView;
using snmp::crypto::Hash;
using snmp::crypto::SecretBytes;

// Turns a key into text that can be compared with a table row. Comparing SecretBytes directly
// would leave only a length in a failure message, as the last test here shows.
std::string hex(const SecretBytes& b) { return codec_test::plain_hex(b.data(), b.size()); }

const std::string kPassword = "maplesyrup";
// Localisation mixes these 12 bytes into the key, so each kul and each fitted key in the tables
// depends on them. Changing this or the pass phrase means computing the vectors again.
const std::uint8_t kEngine[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};

// The view borrows the string's storage. In pw("a") the temporary string lives until the end of
// the full expression, so the view is good for that call and must not be kept.
ByteView pw(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

struct KeyRow {
  const char* name;
  Hash hash;
  // ku comes from the pass phrase alone and kul from ku and the engine ID. Both have the digest's
  // length: 32 hex digits for MD5, 128 for SHA-512.
  const char* ku;
  const char* kul;
};

class PasswordToKey : public testing::TestWithParam<KeyRow> {};

// The computed ku, not the row's text, goes into localisation, so an error in the first step makes
// both comparisons fail.
TEST_P(PasswordToKey, MatchesVector) {
  const KeyRow& r = GetParam();
  SecretBytes ku, kul;
  ASSERT_TRUE(snmp::usm::password_to_key(r.hash, pw(kPassword), ku));
  EXPECT_EQ(hex(ku), r.ku);
  ASSERT_TRUE(snmp::usm::localize_key(r.hash, ku.view(), kEngine, kul));
  EXPECT_EQ(hex(kul), r.kul);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc3414AppendixA3, PasswordToKey,
    testing::Values(
        KeyRow{"md5", Hash::md5, "9faf3283884e92834ebc9847d8edd963", "526f5eed9fcce26f8964c2930787d82b"},
        KeyRow{"sha1", Hash::sha1, "9fb5cc0381497b3793528939ff788d5d79145211",
               "6695febc9288e36282235fc7151f128497b38f3f"},
        KeyRow{"sha256", Hash::sha256, "ab51014d1e077f6017df2b12bee5f5aa72993177e9bb569c4dff5a4ca0b4afac",
               "8982e0e549e866db361a6b625d84cccc11162d453ee8ce3a6445c2d6776f0f8b"},
        KeyRow{"sha512", Hash::sha512,
               "7e4396de5aadc77be853819b98c9406265b3a9c37cc3176569847a4e4f6fba63dd3a73d04924d31a63f95a601f9385af6be"
               "4ed1b37f87d040f7c6ed6f8d38a91",
               "22a5a36cedfcc085807a128d7bc6c2382167ad6c0dbc5fdff856740f3d84c099ad1ea87a8db096714d9788bd544047c90"
               "21e4229ce27e4c0a69250adfcffbb0b"}),
    [](const auto& info) { return std::string(info.param.name); });

// The pass phrase is repeated to fill 1048576 bytes before hashing. An empty one has nothing to
// repeat and must be refused, while a single letter is enough; no minimum length is enforced at
// this level.
TEST(PasswordToKeyRules, EmptyPassphraseMakesNoKeyButShortOnesDo) {
  SecretBytes ku;
  EXPECT_FALSE(snmp::usm::password_to_key(Hash::sha1, pw(""), ku));
  EXPECT_TRUE(snmp::usm::password_to_key(Hash::sha1, pw("a"), ku));
  EXPECT_EQ(ku.size(), 20u);
}

struct FitRow {
  const char* name;
  // The authentication hash, which sets how many bytes the fitting starts from: 16 for MD5, 20 for
  // SHA-1, 32 for SHA-256.
  Hash hash;
  int priv;
  const char* key;
};

class PrivKeyFitting : public testing::TestWithParam<FitRow> {};

TEST_P(PrivKeyFitting, MatchesIndependentComputation) {
  const FitRow& r = GetParam();
  const snmp::PrivAlgorithm* a = snmp::usm::find_priv_algorithm(r.priv);
  ASSERT_NE(a, nullptr);
  SecretBytes kul, key;
  // Does both steps of the previous suite in one call. The engine ID is needed again below because
  // the triple-DES extension localises a second key.
  ASSERT_TRUE(snmp::usm::localized_key(r.hash, pw(kPassword), kEngine, kul));
  ASSERT_TRUE(snmp::usm::make_priv_key(*a, r.hash, kul, kEngine, key));
  EXPECT_EQ(hex(key), r.key);
}

// The kul values are those of the first suite. For aes192ext_sha1 the 20 bytes of kul are followed
// by the first 4 of the extension, 9b8b6d78, giving 24; aes192_sha1 has the same start but ends in
// 505e07eb, since the two extension methods differ. Confusing them would give keys of the right
// length that no peer shares.
INSTANTIATE_TEST_SUITE_P(
    Vectors, PrivKeyFitting,
    testing::Values(
        // Cut to 16 bytes.
        FitRow{"des_sha1", Hash::sha1, snmp::SNMP_PRIVPROTOCOL_DES, "6695febc9288e36282235fc7151f1284"},
        FitRow{"aes128_sha256", Hash::sha256, snmp::SNMP_PRIVPROTOCOL_AES128, "8982e0e549e866db361a6b625d84cccc"},
        // Triple-DES key extension (the draft's own "maplesyrup" example for MD5).
        FitRow{"3des_md5", Hash::md5, snmp::SNMP_PRIVPROTOCOL_3DESEDE,
               "526f5eed9fcce26f8964c2930787d82b79eff44a90650ee0a3a40abfac5acc12"},
        FitRow{"3des_sha1", Hash::sha1, snmp::SNMP_PRIVPROTOCOL_3DESEDE,
               "6695febc9288e36282235fc7151f128497b38f3f9b8b6d78936ba6e7d19dfd9c"},
        FitRow{"aes256ext_md5", Hash::md5, snmp::SNMP_PRIVPROTOCOL_AES256W3DESKEYEXT,
               "526f5eed9fcce26f8964c2930787d82b79eff44a90650ee0a3a40abfac5acc12"},
        FitRow{"aes192ext_sha1", Hash::sha1, snmp::SNMP_PRIVPROTOCOL_AES192W3DESKEYEXT,
               "6695febc9288e36282235fc7151f128497b38f3f9b8b6d78"},
        // Hash-append extension of the plain AES-192/256 modules.
        FitRow{"aes256_md5", Hash::md5, snmp::SNMP_PRIVPROTOCOL_AES256,
               "526f5eed9fcce26f8964c2930787d82bfa24a92467426c2f4b09192be10dfaec"},
        FitRow{"aes192_sha1", Hash::sha1, snmp::SNMP_PRIVPROTOCOL_AES192,
               "6695febc9288e36282235fc7151f128497b38f3f505e07eb"},
        FitRow{"aes256_sha1", Hash::sha1, snmp::SNMP_PRIVPROTOCOL_AES256,
               "6695febc9288e36282235fc7151f128497b38f3f505e07eb9af25568fa1f5dbe"},
        // Longer than needed: cut.
        FitRow{"aes256ext_sha256", Hash::sha256, snmp::SNMP_PRIVPROTOCOL_AES256W3DESKEYEXT,
               "8982e0e549e866db361a6b625d84cccc11162d453ee8ce3a6445c2d6776f0f8b"}),
    [](const auto& info) { return std::string(info.param.name); });

// GoogleTest prints the operands of a failed comparison, so this keeps a key used in an assertion
// out of test logs.
TEST(SecretBytes, PrintsOnlyItsLength) {
  const SecretBytes s(reinterpret_cast<const std::uint8_t*>("topsecret"), 9);
  EXPECT_EQ(testing::PrintToString(s), "<secret of 9 bytes>");
}

}  // namespace
