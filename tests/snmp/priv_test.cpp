// Privacy modules: known answers from FIPS 81 (DES-CBC) and NIST SP 800-38A
// F.3.13 (AES-128-CFB), reached through the salt and IV rules of RFC 3414
// 8.1.1.1 and RFC 3826 3.1.2.1; round trips and refusals for every module.
#include <gtest/gtest.h>

#include <string>

#include "codec_bytes.h"
#include "crypto.h"
#include "priv.h"
#include "snmp/status.h"
#include "snmp/v3.h"

namespace {

using snmp::crypto::SecretBytes;
using Bytes = std::vector<std::uint8_t>;

// The literal's length sets the key length: 32 hex digits give a 16-byte DES or AES key, and the
// 64 digits of the 3DES row give 32 bytes.
SecretBytes key_of(const std::string& h) {
  const Bytes b = codec_test::hex(h);
  return SecretBytes(b.data(), b.size());
}
// The id must belong to a registered module, because the returned reference is formed from the
// lookup result.
const snmp::PrivAlgorithm& alg(int id) {
  const snmp::PrivAlgorithm* a = snmp::usm::find_priv_algorithm(id);
  EXPECT_NE(a, nullptr);
  return *a;
}

struct Kat {
  const char* name;
  int id;
  const char* key;
  std::uint32_t boots, time;
  std::uint64_t salt;
  const char* plain;
  const char* params;
  const char* cipher;
};

// The params column pins how the salt is serialised. For AES the low 32 bits go first, each half
// big-endian, so salt 0x0c0d0e0f08090a0b becomes 08090a0b0c0d0e0f, while boots and time fill the
// first 8 bytes of the IV. The DES rows hold 24 bytes of plaintext, already a multiple of 8, so
// the ciphertext has the same length.
const Kat kKats[] = {
    // FIPS 81 CBC example; pre-IV = the IV, salt 0.
    {"des", snmp::SNMP_PRIVPROTOCOL_DES, "0123456789abcdef1234567890abcdef", 0, 0, 0,
     "4e6f77206973207468652074696d6520666f7220616c6c20", "0000000000000000",
     "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6"},
    // EDE with three equal keys is single DES.
    {"3des", snmp::SNMP_PRIVPROTOCOL_3DESEDE,
     "0123456789abcdef0123456789abcdef0123456789abcdef1234567890abcdef", 0, 0, 0,
     "4e6f77206973207468652074696d6520666f7220616c6c20", "0000000000000000",
     "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6"},
    // SP 800-38A F.3.13: IV 000102..0f = boots || time || salt bytes.
    {"aes128", snmp::SNMP_PRIVPROTOCOL_AES128, "2b3f4c92420bce57e3989dce43c2c7c5", 0x00010203, 0x04050607,
     0x0c0d0e0f08090a0bULL, "6bc1bee22e409f96e93d7e117393172a", "08090a0b0c0d0e0f",
     "3b3fd92eb72dad20333449f8e83cfb4a"},
    {"aes128ext", snmp::SNMP_PRIVPROTOCOL_AES128W3DESKEYEXT, "2b3f4c92420bce57e3989dce43c2c7c5", 0x00010203,
     0x04050607, 0x0c0d0e0f08090a0bULL, "6bc1bee22e409f96e93d7e117393172a", "08090a0b0c0d0e0f",
     "3b3fd92eb72dad20333449f8e83cfb4a"},
};

TEST(PrivModules, KnownAnswers) {
  for (const Kat& k : kKats) {
    SCOPED_TRACE(k.name);
    Bytes params, ct;
    ASSERT_EQ(snmp::usm::priv_encrypt(alg(k.id), key_of(k.key), k.boots, k.time, k.salt, codec_test::hex(k.plain), params, ct),
              snmp::SNMPv3_USM_OK);
    // Decryption is handed these bytes instead of the salt and has to rebuild the IV from them, so
    // they are checked as strictly as the ciphertext.
    EXPECT_EQ(codec_test::plain_hex(params), k.params);
    EXPECT_EQ(codec_test::plain_hex(ct), k.cipher);
  }
}

// With boots 5 and counter 0x0000000100000007 the params are 00000005 followed by the low half,
// 00000007. The counter's high half is dropped and time 99 does not appear.
TEST(PrivModules, DesSaltIsBootsThenLowCounterHalf) {
  Bytes params, ct;
  ASSERT_EQ(snmp::usm::priv_encrypt(alg(2), key_of("0123456789abcdef1234567890abcdef"), 5, 99, 0x0000000100000007ULL,
                                    codec_test::hex("3000"), params, ct),
            snmp::SNMPv3_USM_OK);
  EXPECT_EQ(codec_test::plain_hex(params), "0000000500000007");
  EXPECT_EQ(ct.size(), 8u);  // zero-padded to one block
}

TEST(PrivModules, RoundTripForEveryModule) {
  // Fifteen bytes is deliberately not a multiple of 8, so the CBC modules have to pad.
  const Bytes plain = codec_test::hex("300b0400040361626302010005000a");  // 15 bytes, a SEQUENCE
  for (int id : {2, 3, 4, 9, 20, 21, 22, 23, 24}) {
    SCOPED_TRACE(id);
    const snmp::PrivAlgorithm& a = alg(id);
    if (!snmp::crypto::cipher_available(a.cipher)) continue;  // IDEA on most builds
    SecretBytes key(a.key_len);
    ASSERT_TRUE(snmp::crypto::random_bytes(key.data(), key.size()));
    Bytes params, ct, back;
    ASSERT_EQ(snmp::usm::priv_encrypt(a, key, 7, 1234, 42, plain, params, ct), snmp::SNMPv3_USM_OK);
    EXPECT_EQ(params.size(), 8u);
    EXPECT_NE(ct, plain);
    // Boots and time must repeat the values used to encrypt, since AES takes the first half of its
    // IV from them.
    ASSERT_EQ(snmp::usm::priv_decrypt(a, key, 7, 1234, params, ct, back), snmp::SNMPv3_USM_OK);
    // The last plaintext byte is 0a, so a result that came back short and was refilled with zeros
    // by this resize would still fail the comparison.
    back.resize(plain.size());  // CBC modules leave their zero padding
    EXPECT_EQ(back, plain);
  }
}

TEST(PrivModules, MalformedInputIsADecryptionError) {
  const SecretBytes des = key_of("0123456789abcdef1234567890abcdef");
  const SecretBytes aes = key_of("2b3f4c92420bce57e3989dce43c2c7c5");
  struct Case {
    const char* name;
    int id;
    const SecretBytes* key;
    Bytes params;
    Bytes ct;
  };
  // Each row breaks a single rule. The "not a SEQUENCE" row reuses the AES known answer with its
  // real key, boots, time and params, so it decrypts correctly to text starting with 6b; it is
  // refused because that byte is not the SEQUENCE tag 30. The last row offers 16 key bytes to
  // 3DES, whose key above has 32.
  const Case cases[] = {
      {"des params of 7 bytes", 2, &des, Bytes(7), Bytes(16)},
      {"des length not a multiple of 8", 2, &des, Bytes(8), Bytes(15)},
      {"des empty", 2, &des, Bytes(8), Bytes()},
      {"aes params of 9 bytes", 4, &aes, Bytes(9), Bytes(16)},
      {"aes plaintext not a SEQUENCE", 4, &aes, codec_test::hex("08090a0b0c0d0e0f"), codec_test::hex("3b3fd92eb72dad20333449f8e83cfb4a")},
      {"key too short", 3, &des, Bytes(8), Bytes(16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    EXPECT_EQ(snmp::usm::priv_decrypt(alg(c.id), *c.key, 0x00010203, 0x04050607, c.params, c.ct, out),
              snmp::SNMPv3_USM_DECRYPTION_ERROR);
  }
  Bytes p, ct;
  // Encryption refuses the short 3DES key as well. The 8 plaintext bytes fill one block exactly,
  // leaving the key as the reason for the error.
  EXPECT_EQ(snmp::usm::priv_encrypt(alg(3), des, 0, 0, 0, Bytes(8, 0x30), p, ct), snmp::SNMPv3_USM_ENCRYPTION_ERROR);
}

TEST(PrivAESW3DESKeyExt, OnlyTheThreePairsGetAnId) {
  const struct {
    int aes, id, expect;
  } rows[] = {{4, 22, 22}, {20, 23, 23}, {21, 24, 24}, {4, 23, -1}, {22, 22, -1}, {21, 21, -1}, {0, 24, -1}};
  for (const auto& r : rows) {
    snmp::PrivAESW3DESKeyExt m(r.aes, r.id);
    EXPECT_EQ(m.get_id(), r.expect) << r.aes << "," << r.id;
    // The algorithm pointer must be set exactly when the id is valid, so a caller can test either
    // one.
    EXPECT_EQ(m.algorithm() != nullptr, r.expect != -1);
  }
  EXPECT_STREQ(snmp::PrivAESW3DESKeyExt(20, 23).get_id_string(), "AEU232F3FRIBrvYot");
}

}  // namespace
