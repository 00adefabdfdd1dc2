// libFuzzer target over the SNMPv3 receive path with a plaintext the fuzzer
// chooses: the input is a scoped PDU (after a mode byte), which the harness
// encrypts and signs under a fixed user's keys, so every message passes the
// digest and decryption and the fuzzer's bytes reach the scoped PDU decoder
// as a real answer would (mpv3::receive), then the print forms of every
// decoded binding.
//
// The mode byte:
//   bits 0-1: the user: SHA + AES-128, MD5 + DES, SHA-256 + 3DES-EDE,
//             SHA-512 + AES-256
//   bit 2:    authNoPriv: the scoped PDU travels signed but in clear (it must
//             then be one whole element, with no padding after it)
//   bit 3:    the receiver checks the time window too (engine boots 1, time 100)
//
// The seeds in corpus/v3plain are the plaintexts of the captured answers in
// corpus/v3, written by this file built without libFuzzer and with
// V3_PLAINTEXT_WRITE_SEEDS defined:
//   c++ -std=c++20 -DV3_PLAINTEXT_WRITE_SEEDS -Isnmp/include -Isnmp/src fuzz/v3_plaintext_fuzz.cpp <engine sources> -lcrypto
//   ./a.out fuzz/corpus/v3plain fuzz/corpus/v3/*_response.bin fuzz/corpus/v3/*_report.bin fuzz/corpus/v3/*_long.bin
// (not the 64 KB answer: long datagrams are v3_message_fuzz's part; here they
// would only slow every input down).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ber.h"
#include "keys.h"
#include "mpv3.h"
#include "snmp/status.h"
#include "snmp/v3.h"
#include "usm.h"

namespace {

using snmp::usm::UserKeys;
using Bytes = std::vector<std::uint8_t>;

const Bytes kEngine = {0x80, 0x00, 0x1F, 0x88, 0x04, 'f', 'u', 'z', 'z'};
const char* kUser = "fuzzer";
constexpr std::uint32_t kBoots = 1;
constexpr std::uint32_t kTime = 100;

UserKeys make_keys(int auth, int priv) {
  UserKeys k;
  k.user_name = Bytes(kUser, kUser + std::strlen(kUser));
  k.auth = snmp::usm::find_auth_protocol(auth);
  k.priv = snmp::usm::find_priv_algorithm(priv);
  const std::string ap = "fuzz-auth-pass", pp = "fuzz-priv-pass";
  snmp::crypto::SecretBytes kul;
  if (k.auth == nullptr || k.priv == nullptr ||
      !snmp::usm::localized_key(k.auth->hash, {reinterpret_cast<const std::uint8_t*>(ap.data()), ap.size()}, kEngine,
                                k.auth_key) ||
      !snmp::usm::localized_key(k.auth->hash, {reinterpret_cast<const std::uint8_t*>(pp.data()), pp.size()}, kEngine,
                                kul) ||
      !snmp::usm::make_priv_key(*k.priv, k.auth->hash, kul, kEngine, k.priv_key))
    __builtin_trap();
  return k;
}

struct Setup {
  UserKeys keys[4] = {make_keys(snmp::SNMP_AUTHPROTOCOL_HMACSHA, snmp::SNMP_PRIVPROTOCOL_AES128),
                      make_keys(snmp::SNMP_AUTHPROTOCOL_HMACMD5, snmp::SNMP_PRIVPROTOCOL_DES),
                      make_keys(snmp::SNMP_AUTHPROTOCOL_HMAC192SHA256, snmp::SNMP_PRIVPROTOCOL_3DESEDE),
                      make_keys(snmp::SNMP_AUTHPROTOCOL_HMAC384SHA512, snmp::SNMP_PRIVPROTOCOL_AES256)};
};

Setup& setup() {
  static Setup s;
  return s;
}

// The whole message around `scoped`, as an agent would send it: encrypted
// unless `clear`, and signed. Empty when the cipher refuses.
Bytes wrap(const UserKeys& k, bool clear, snmp::mpv3::View scoped, std::uint64_t salt) {
  using snmp::ber::Writer;
  Bytes priv_params, data;
  if (clear) {
    data.assign(scoped.begin(), scoped.end());
  } else if (snmp::usm::priv_encrypt(*k.priv, k.priv_key, kBoots, kTime, salt, scoped, priv_params, data) !=
             snmp::SNMPv3_USM_OK) {
    return {};
  }
  Writer sp;
  sp.begin();
  sp.add_octets(kEngine);
  sp.add_int(kBoots);
  sp.add_int(kTime);
  sp.add_octets(k.user_name);
  sp.add_octets(Bytes(k.auth->digest_len, 0));
  sp.add_octets(priv_params);
  sp.end();
  const Bytes security = sp.take();

  Writer w;
  w.begin();
  w.add_int(3);
  w.begin();
  w.add_int(4321);
  w.add_int(65507);
  const std::uint8_t flags[1] = {static_cast<std::uint8_t>(clear ? snmp::mpv3::kFlagAuth
                                                                 : snmp::mpv3::kFlagAuth | snmp::mpv3::kFlagPriv)};
  w.add_octets(flags);
  w.add_int(snmp::mpv3::kSecurityModelUsm);
  w.end();
  w.add_octets(security);
  if (clear)
    w.add_raw(data);
  else
    w.add_octets(data);
  w.end();
  Bytes msg = w.take();

  snmp::mpv3::Parsed p;
  if (snmp::mpv3::parse(msg, p) != snmp::ber::Error::none) return {};  // a clear scoped PDU that is no element
  Bytes digest;
  if (p.auth_params.size() != k.auth->digest_len || !snmp::usm::auth_sign(*k.auth, k.auth_key.view(), msg, digest))
    __builtin_trap();
  std::copy(digest.begin(), digest.end(), msg.begin() + static_cast<std::ptrdiff_t>(p.auth_params_offset));
  return msg;
}

}  // namespace

#ifndef V3_PLAINTEXT_WRITE_SEEDS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 1 + 65507) return 0;
  Setup& s = setup();
  const std::uint8_t mode = data[0];
  const UserKeys& k = s.keys[mode & 3];
  const bool clear = (mode & 4) != 0;
  const Bytes msg = wrap(k, clear, snmp::mpv3::View(data + 1, size - 1), size);
  if (msg.empty()) return 0;

  // A fresh time cache per input, so the window never closes as the run goes on.
  std::unique_ptr<snmp::usm::Usm> usm;
  snmp::mpv3::Expect expect{&k, kEngine, nullptr};
  if (mode & 8) {
    usm = std::make_unique<snmp::usm::Usm>(snmp::OctetStr(""));
    usm->add_engine_time(kEngine);
    expect.usm = usm.get();
  }
  snmp::mpv3::Received r;
  const snmp::mpv3::InStatus st = snmp::mpv3::receive(msg, expect, r);
  // The message is rightly signed: only the scoped PDU may fail. A plaintext that
  // does not even start as a SEQUENCE fails decryption, or, in clear, reads as
  // an encryptedPDU in a message without privacy (an OCTET STRING).
  const bool sequence = size > 1 && data[1] == snmp::ber::kSequence;
  const bool refused = clear ? st == snmp::mpv3::InStatus::parse_error : st == snmp::mpv3::InStatus::decrypt_failed;
  if (st != snmp::mpv3::InStatus::ok && st != snmp::mpv3::InStatus::scoped_error && !(refused && !sequence))
    __builtin_trap();
  volatile std::size_t sink = 0;
  for (const snmp::Vb& vb : r.scoped.pdu.vbs())
    sink = sink + vb.get_printable_oid().size() + vb.get_printable_value().size() + vb.get_syntax();
  return 0;
}

#else

#include <fstream>
#include <iterator>

// Each captured answer's plaintext scoped PDU, once per user (and in clear),
// checked to be read whole: the seeds of corpus/v3plain.
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Setup& s = setup();
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), {});
    if (file.size() < 2) return 1;
    const Bytes datagram(file.begin() + 1, file.end());
    snmp::mpv3::Parsed p;
    if (snmp::mpv3::parse(datagram, p) != snmp::ber::Error::none) return 1;
    // The v3_message_fuzz seeds: mode bit 0 picks SHA + AES-128 or MD5 + DES, our users 0 and 1.
    const UserKeys& k = s.keys[file[0] & 1];
    Bytes plain(p.msg_data.begin(), p.msg_data.end());
    if (p.encrypted &&
        snmp::usm::priv_decrypt(*k.priv, k.priv_key, p.boots, p.time, p.priv_params, p.msg_data, plain) !=
            snmp::SNMPv3_USM_OK)
      return 1;
    // Without the cipher's padding.
    snmp::ber::Reader r(plain);
    snmp::ber::Reader contents;
    std::uint8_t tag = 0;
    snmp::mpv3::View whole;
    if (!r.read_element(tag, contents, whole)) return 1;
    std::string name = argv[i];
    name = name.substr(name.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    for (std::uint8_t mode : {0, 1, 2, 3, 4}) {
      // Each seed must go the whole way through the harness.
      const Bytes msg = wrap(s.keys[mode & 3], (mode & 4) != 0, whole, 1);
      snmp::mpv3::Received received;
      if (snmp::mpv3::receive(msg, {&s.keys[mode & 3], kEngine, nullptr}, received) != snmp::mpv3::InStatus::ok)
        return 1;
      std::ofstream out(std::string(argv[1]) + "/" + name + "_" + std::to_string(mode) + ".bin", std::ios::binary);
      out.put(static_cast<char>(mode));
      out.write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size()));
    }
  }
  return 0;
}

#endif
