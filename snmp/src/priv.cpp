/*
 * Encrypts and decrypts SNMPv3 scoped PDUs with DES, triple-DES, IDEA or AES, driven by one table
 * of algorithm rows. A caller looks up a row by number, has make_priv_key fit the localised key to
 * it, then passes both to priv_encrypt or priv_decrypt. These build the IV from an 8-byte salt,
 * which travels as the privacy parameters, and either key bytes or the boots and time values. The
 * class at the end only maps an AES type and id to a row.
 */
#include "priv.h"

#include <array>

#include "snmp/status.h"
#include "snmp/v3.h"

namespace snmp {
namespace usm {

namespace {
using crypto::Cipher;
using K = PrivAlgorithm::Kind;

// key_len counts the whole fitted key. In the CBC rows it covers the cipher key and 8 bytes of
// pre-IV, 8 + 8 = 16 for DES and 24 + 8 = 32 for triple-DES; in the AES rows it is the cipher key
// alone.
constexpr PrivAlgorithm kPriv[] = {
    {SNMP_PRIVPROTOCOL_DES, "DES", K::des, Cipher::des_cbc, 16, KeyExtension::none},
    {SNMP_PRIVPROTOCOL_3DESEDE, "3DESEDE", K::triple_des, Cipher::des_ede3_cbc, 32, KeyExtension::triple_des},
    {SNMP_PRIVPROTOCOL_AES128, "AES128", K::aes, Cipher::aes128_cfb, 16, KeyExtension::none},
    {SNMP_PRIVPROTOCOL_IDEA, "IDEA", K::idea, Cipher::idea_cfb, 16, KeyExtension::none},
    {SNMP_PRIVPROTOCOL_AES192, "AES192", K::aes, Cipher::aes192_cfb, 24, KeyExtension::hash_append},
    {SNMP_PRIVPROTOCOL_AES256, "AES256", K::aes, Cipher::aes256_cfb, 32, KeyExtension::hash_append},
    {SNMP_PRIVPROTOCOL_AES128W3DESKEYEXT, "AEG498H1RQBWqhPii", K::aes, Cipher::aes128_cfb, 16,
     KeyExtension::triple_des},
    {SNMP_PRIVPROTOCOL_AES192W3DESKEYEXT, "AEU232F3FRIBrvYot", K::aes, Cipher::aes192_cfb, 24,
     KeyExtension::triple_des},
    {SNMP_PRIVPROTOCOL_AES256W3DESKEYEXT, "AEY757K0JKIPirUoh", K::aes, Cipher::aes256_cfb, 32,
     KeyExtension::triple_des},
};

void put_be32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// DES, 3DES and IDEA: the IV is the pre-IV (the 8 key bytes after the cipher
// key) XOR the salt (RFC 3414 8.1.1.1).
std::array<std::uint8_t, 8> xor_iv(const crypto::SecretBytes& key, std::size_t pre_iv_at,
                                   crypto::ByteView salt) {
  std::array<std::uint8_t, 8> iv{};
  for (std::size_t i = 0; i < 8; ++i) iv[i] = static_cast<std::uint8_t>(key[pre_iv_at + i] ^ salt[i]);
  return iv;
}

// RFC 3826 3.1.2.1: boots || time || salt.
std::array<std::uint8_t, 16> aes_iv(std::uint32_t boots, std::uint32_t time, crypto::ByteView salt) {
  std::array<std::uint8_t, 16> iv{};
  put_be32(iv.data(), boots);
  put_be32(iv.data() + 4, time);
  for (std::size_t i = 0; i < 8; ++i) iv[8 + i] = salt[i];
  return iv;
}

std::size_t pre_iv_offset(const PrivAlgorithm& a) { return a.kind == K::triple_des ? 24 : 8; }

}  // namespace

const PrivAlgorithm* find_priv_algorithm(int id) {
  // The result points into the static table, so it stays valid for the whole run and must not be
  // freed.
  for (const PrivAlgorithm& a : kPriv)
    if (a.id == id) return &a;
  return nullptr;
}

bool make_priv_key(const PrivAlgorithm& a, crypto::Hash h, const crypto::SecretBytes& kul,
                   crypto::ByteView engine_id, crypto::SecretBytes& key) {
  return fit_priv_key(h, a.extension, kul, a.key_len, engine_id, key);
}

int priv_encrypt(const PrivAlgorithm& a, const crypto::SecretBytes& key, std::uint32_t boots, std::uint32_t time,
                 std::uint64_t salt, crypto::ByteView plain, std::vector<std::uint8_t>& priv_params,
                 std::vector<std::uint8_t>& cipher_text) {
  // The cipher key view and xor_iv below rely on this length and do not test it again.
  if (key.size() < a.key_len) return SNMPv3_USM_ENCRYPTION_ERROR;
  std::vector<std::uint8_t> params(8);
  bool ok = false;
  std::vector<std::uint8_t> out;
  const crypto::ByteView cipher_key(key.data(), crypto::cipher_key_size(a.cipher));
  if (a.kind == K::aes) {
    // The counter's low half, then its high half, each big-endian.
    put_be32(params.data(), static_cast<std::uint32_t>(salt));
    // A salt of 0x0000000100000002 gives 00 00 00 02 00 00 00 01.
    put_be32(params.data() + 4, static_cast<std::uint32_t>(salt >> 32));
    const auto iv = aes_iv(boots, time, params);
    ok = crypto::run_cipher(a.cipher, true, cipher_key, iv, plain, out);
  } else {
    // boots || low 32 bits of the counter, both big-endian.
    put_be32(params.data(), boots);
    put_be32(params.data() + 4, static_cast<std::uint32_t>(salt));
    const auto iv = xor_iv(key, pre_iv_offset(a), params);
    if (a.kind == K::idea) {
      ok = crypto::run_cipher(a.cipher, true, cipher_key, iv, plain, out);
    } else {
      // CBC: pad the last block with zero bytes.
      std::vector<std::uint8_t> padded(plain.begin(), plain.end());
      // Rounds up to a multiple of 8: 13 bytes become 16, and 16 stay 16.
      padded.resize((padded.size() + 7) / 8 * 8, 0);
      if (padded.empty()) padded.resize(8, 0);
      ok = crypto::run_cipher(a.cipher, true, cipher_key, iv, padded, out);
    }
  }
  if (!ok) return SNMPv3_USM_ENCRYPTION_ERROR;
  // The outputs are set only once the cipher has succeeded, so a failure leaves both as they were.
  priv_params = std::move(params);
  cipher_text = std::move(out);
  return SNMPv3_USM_OK;
}

int priv_decrypt(const PrivAlgorithm& a, const crypto::SecretBytes& key, std::uint32_t boots, std::uint32_t time,
                 crypto::ByteView priv_params, crypto::ByteView cipher_text, std::vector<std::uint8_t>& plain) {
  // The IV helpers read salt[0] to salt[7], so exactly 8 bytes are required before either runs.
  if (key.size() < a.key_len || priv_params.size() != 8 || cipher_text.empty())
    return SNMPv3_USM_DECRYPTION_ERROR;
  std::vector<std::uint8_t> out;
  bool ok = false;
  const crypto::ByteView cipher_key(key.data(), crypto::cipher_key_size(a.cipher));
  if (a.kind == K::aes) {
    const auto iv = aes_iv(boots, time, priv_params);
    ok = crypto::run_cipher(a.cipher, false, cipher_key, iv, cipher_text, out);
  } else {
    // CBC works on whole 8-byte blocks; IDEA runs in CFB mode here and takes any length.
    if (a.kind != K::idea && cipher_text.size() % 8 != 0) return SNMPv3_USM_DECRYPTION_ERROR;
    // boots and time are not used here; the received parameters already hold the whole salt.
    const auto iv = xor_iv(key, pre_iv_offset(a), priv_params);
    ok = crypto::run_cipher(a.cipher, false, cipher_key, iv, cipher_text, out);
  }
  // 0x30 is the BER SEQUENCE tag that opens a scopedPDU. Zero padding added before CBC encryption
  // is still at the end of plain, so the reader must go by the length in the SEQUENCE.
  if (!ok || out.empty() || out[0] != 0x30) return SNMPv3_USM_DECRYPTION_ERROR;
  plain = std::move(out);
  return SNMPv3_USM_OK;
}

}  // namespace usm

// ---------------------------------------------------------------- the key-extended AES module

namespace {
// Accepts id only when its key size matches aes_type; any other pair yields -1, for which
// algorithm() returns nullptr.
int key_ext_id(int aes_type, int id) {
  if ((aes_type == SNMP_PRIVPROTOCOL_AES128 && id == SNMP_PRIVPROTOCOL_AES128W3DESKEYEXT) ||
      (aes_type == SNMP_PRIVPROTOCOL_AES192 && id == SNMP_PRIVPROTOCOL_AES192W3DESKEYEXT) ||
      (aes_type == SNMP_PRIVPROTOCOL_AES256 && id == SNMP_PRIVPROTOCOL_AES256W3DESKEYEXT))
    return id;
  return -1;
}
}  // namespace

PrivAESW3DESKeyExt::PrivAESW3DESKeyExt(int aes_type, int id) : aes_type_(aes_type), id_(key_ext_id(aes_type, id)) {}

PrivAESW3DESKeyExt::~PrivAESW3DESKeyExt() = default;

const char* PrivAESW3DESKeyExt::get_id_string() const {
  const PrivAlgorithm* a = algorithm();
  return a != nullptr ? a->name : "";
}

const PrivAlgorithm* PrivAESW3DESKeyExt::algorithm() const {
  return id_ < 0 ? nullptr : usm::find_priv_algorithm(id_);
}

}  // namespace snmp
