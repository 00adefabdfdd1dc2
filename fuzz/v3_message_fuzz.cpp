// libFuzzer target over the incoming SNMPv3 message path: message header,
// USM security parameters, digest check, time window, decryption and the
// scoped PDU (mpv3::receive).
//
// The first input byte picks the set-up; the rest is the datagram.
//   bit 0: which user's keys the receiver expects (SHA + AES-128, or MD5 + DES)
//   bit 1: re-sign: the harness writes the correct digest into a message that
//          asks for authentication, so the fuzzer gets past the HMAC and
//          reaches the time check, decryption and the decrypted scoped PDU.
//
// The seeds in corpus/v3 are made by this file itself, built without
// libFuzzer and with V3_FUZZ_WRITE_SEEDS defined:
//   c++ -std=c++20 -DV3_FUZZ_WRITE_SEEDS -Isnmp/include -Isnmp/src fuzz/v3_message_fuzz.cpp <engine sources> -lcrypto
//   ./a.out fuzz/corpus/v3
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "keys.h"
#include "mpv3.h"
#include "snmp/v3.h"
#include "usm.h"

namespace {

using snmp::usm::UserKeys;
using Bytes = std::vector<std::uint8_t>;

const Bytes kEngine = {0x80, 0x00, 0x1F, 0x88, 0x04, 'f', 'u', 'z', 'z'};
const char* kUser = "fuzzer";

UserKeys make_keys(int auth, int priv) {
  UserKeys k;
  k.user_name = Bytes(kUser, kUser + std::strlen(kUser));
  k.auth = snmp::usm::find_auth_protocol(auth);
  k.priv = snmp::usm::find_priv_algorithm(priv);
  const std::string ap = "fuzz-auth-pass", pp = "fuzz-priv-pass";
  snmp::crypto::SecretBytes kul;
  if (!snmp::usm::localized_key(k.auth->hash, {reinterpret_cast<const std::uint8_t*>(ap.data()), ap.size()}, kEngine,
                                k.auth_key) ||
      !snmp::usm::localized_key(k.auth->hash, {reinterpret_cast<const std::uint8_t*>(pp.data()), pp.size()}, kEngine,
                                kul) ||
      !snmp::usm::make_priv_key(*k.priv, k.auth->hash, kul, kEngine, k.priv_key))
    __builtin_trap();
  return k;
}

struct Setup {
  UserKeys keys[2] = {make_keys(snmp::SNMP_AUTHPROTOCOL_HMACSHA, snmp::SNMP_PRIVPROTOCOL_AES128),
                      make_keys(snmp::SNMP_AUTHPROTOCOL_HMACMD5, snmp::SNMP_PRIVPROTOCOL_DES)};
  snmp::usm::Usm usm{snmp::OctetStr("")};
};

Setup& setup() {
  static Setup s;
  return s;
}

}  // namespace

#ifndef V3_FUZZ_WRITE_SEEDS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 1 + 65507) return 0;  // the mode byte and a UDP payload
  Setup& s = setup();
  const std::uint8_t mode = data[0];
  const UserKeys& k = s.keys[mode & 1];
  Bytes msg(data + 1, data + size);
  snmp::mpv3::Expect expect{&k, kEngine, &s.usm};
  if (mode & 2) {
    snmp::mpv3::Parsed p;
    if (snmp::mpv3::parse(msg, p) == snmp::ber::Error::none && p.auth_params.size() == k.auth->digest_len) {
      const std::size_t at = p.auth_params_offset;
      std::fill_n(msg.begin() + static_cast<std::ptrdiff_t>(at), k.auth->digest_len, 0);
      Bytes digest;
      if (snmp::usm::auth_sign(*k.auth, k.auth_key.view(), msg, digest))
        std::copy(digest.begin(), digest.end(), msg.begin() + static_cast<std::ptrdiff_t>(at));
    }
    expect.usm = nullptr;  // no time check: reach decryption every time
  }
  snmp::mpv3::Received r;
  (void)snmp::mpv3::receive(msg, expect, r);
  return 0;
}

#else

#include <fstream>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Setup& s = setup();
  auto write = [&](const char* name, std::uint8_t mode, int level, int key_index, unsigned short type, const char* oid) {
    snmp::Pdu pdu;
    snmp::Vb vb{snmp::Oid(oid)};
    vb.set_octets(snmp::sNMP_SYNTAX::OCTETS, Bytes{'h', 'i'});
    pdu += vb;
    pdu.set_type(type);
    pdu.set_request_id(1234);
    snmp::mpv3::Outgoing o;
    o.msg_id = 99;
    o.reportable = false;
    o.level = level;
    o.engine_id = kEngine;
    o.boots = level > 1 ? 1 : 0;
    o.time = level > 1 ? 100 : 0;
    o.user_name = Bytes(kUser, kUser + std::strlen(kUser));
    o.context_engine_id = kEngine;
    o.pdu = &pdu;
    o.null_values = false;
    o.keys = &s.keys[key_index];
    o.salt = 7;
    Bytes out;
    if (snmp::mpv3::encode(o, out) != 0) return false;
    std::ofstream f(std::string(argv[1]) + "/" + name + ".bin", std::ios::binary);
    f.put(static_cast<char>(mode));
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return true;
  };
  const bool ok = write("noauth_response", 0, 1, 0, snmp::sNMP_PDU_RESPONSE, "1.3.6.1.2.1.1.1.0") &&
                  write("unknown_engine_report", 0, 1, 0, snmp::sNMP_PDU_REPORT, "1.3.6.1.6.3.15.1.1.4.0") &&
                  write("sha_response", 0, 2, 0, snmp::sNMP_PDU_RESPONSE, "1.3.6.1.2.1.1.5.0") &&
                  write("sha_aes_response", 2, 3, 0, snmp::sNMP_PDU_RESPONSE, "1.3.6.1.2.1.1.1.0") &&
                  write("md5_des_response", 3, 3, 1, snmp::sNMP_PDU_RESPONSE, "1.3.6.1.2.1.1.1.0");
  return ok ? 0 : 1;
}

#endif
