/*
 * Looks up authentication protocols in a constant table and computes or checks their truncated
 * HMACs. A caller takes an entry from find_auth_protocol and passes it to auth_sign or
 * auth_verify. Verification signs the message again with the same key and compares the two
 * digests, so both directions follow one path.
 */
#include "auth.h"

#include "snmp/v3.h"

namespace snmp::usm {

namespace {
using crypto::Hash;
constexpr AuthProtocol kAuth[] = {
    {SNMP_AUTHPROTOCOL_HMACMD5, "HMAC-MD5", Hash::md5, 12, 16},
    {SNMP_AUTHPROTOCOL_HMACSHA, "HMAC-SHA", Hash::sha1, 12, 20},
    {SNMP_AUTHPROTOCOL_HMAC128SHA224, "HMAC-128-SHA-224", Hash::sha224, 16, 28},
    {SNMP_AUTHPROTOCOL_HMAC192SHA256, "HMAC-192-SHA-256", Hash::sha256, 24, 32},
    {SNMP_AUTHPROTOCOL_HMAC256SHA384, "HMAC-256-SHA-384", Hash::sha384, 32, 48},
    {SNMP_AUTHPROTOCOL_HMAC384SHA512, "HMAC-384-SHA-512", Hash::sha512, 48, 64},
};
}  // namespace

const AuthProtocol* find_auth_protocol(int id) {
  for (const AuthProtocol& p : kAuth)
    if (p.id == id) return &p;
  return nullptr;
}

bool auth_sign(const AuthProtocol& p, crypto::ByteView key, crypto::ByteView whole_message,
               std::vector<std::uint8_t>& digest) {
  std::vector<std::uint8_t> full;
  // An HMAC shorter than digest_len is refused, so the resize below can only cut: SHA-256 yields
  // 32 bytes, of which 24 stay.
  if (!crypto::hmac(p.hash, key, whole_message, full) || full.size() < p.digest_len) return false;
  full.resize(p.digest_len);
  digest = std::move(full);
  return true;
}

bool auth_verify(const AuthProtocol& p, crypto::ByteView key, crypto::ByteView whole_message,
                 crypto::ByteView received) {
  if (received.size() != p.digest_len) return false;
  std::vector<std::uint8_t> mine;
  if (!auth_sign(p, key, whole_message, mine)) return false;
  return crypto::equal_ct(mine, received);
}

}  // namespace snmp::usm
