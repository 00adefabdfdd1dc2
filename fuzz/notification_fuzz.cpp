// libFuzzer target over the receive path of the notification receiver, every
// version: NotificationEngine::receive (SNMPv1 Trap-PDU and its SNMPv2 form,
// SNMPv2c traps and informs with the Response, SNMPv3 under USM as the
// authoritative engine of informs and as the receiver of traps from any
// engine, Reports), then every notification taken printed as the command
// line prints it (notify::block, notify::csv_row).
//
// The first byte picks the mode:
//   below 0x80: the rest is a datagram as it came from the network. The
//               engine knows the users of capture_notifications.py, so the
//               captured SNMPv3 traps in corpus/notify authenticate and decrypt.
//   0x80 and up: the rest is a scoped PDU, which the harness wraps in an
//               SNMPv3 message as a sender would, encrypted and signed, so the
//               fuzzer's bytes reach the scoped PDU decoder behind the USM:
//     bits 0-1: the user: MD5 + DES, SHA + AES-128, SHA-256 (authNoPriv),
//               no authentication (noAuthNoPriv)
//     bit 2:    to the receiver's own engine, reportable (an inform's way);
//               else from a sender's engine, not reportable (a trap's way)
//     bit 3:    boots and time outside the window
//
// Every reply the engine makes must read as a message of its version.
//
// The seeds in corpus/notify: captured datagrams (capture_notifications.py)
// behind mode byte 00, and scoped PDUs behind every wrapping mode, written by
// this file built without libFuzzer and with NOTIFICATION_FUZZ_WRITE_SEEDS:
//   c++ -std=c++20 -DNOTIFICATION_FUZZ_WRITE_SEEDS -Isnmp/include -Isnmp/src -Inotify/include \
//       fuzz/notification_fuzz.cpp <engine and notify sources> -lcrypto
//   ./a.out fuzz/corpus/notify
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ber.h"
#include "keys.h"
#include "message.h"
#include "mpv3.h"
#include "notify/format.h"
#include "notify/log.h"
#include "pdu_codec.h"
#include "priv.h"
#include "snmp/notification.h"
#include "snmp/status.h"
#include "snmp/v3.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using snmp::usm::UserKeys;

const Bytes kOurEngine = {0x80, 0x00, 0x00, 0x00, 0x05, 'f', 'u', 'z', 'z', 'n', 'o', 't', 'e'};
const Bytes kSenderEngine = {0x80, 0x00, 0x1F, 0x88, 0x80, 0xC0, 0xFF, 0xEE, 0x01};
constexpr std::uint32_t kBoots = 3;

struct FuzzUser {
  const char* name;
  int auth;
  int priv;
};
// The users of capture_notifications.py: pass phrases NAME-auth-pass and NAME-priv-pass.
constexpr FuzzUser kUsers[4] = {
    {"fuzzmd5des", snmp::SNMP_AUTHPROTOCOL_HMACMD5, snmp::SNMP_PRIVPROTOCOL_DES},
    {"fuzzshaaes", snmp::SNMP_AUTHPROTOCOL_HMACSHA, snmp::SNMP_PRIVPROTOCOL_AES128W3DESKEYEXT},
    {"fuzzsha256", snmp::SNMP_AUTHPROTOCOL_HMAC192SHA256, snmp::SNMP_PRIVPROTOCOL_NONE},
    {"fuzzplain", snmp::SNMP_AUTHPROTOCOL_NONE, snmp::SNMP_PRIVPROTOCOL_NONE},
};

snmp::OctetStr octets(const std::string& s) {
  return snmp::OctetStr(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}
snmp::crypto::ByteView view(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

UserKeys keys_at(const FuzzUser& u, const Bytes& engine) {
  UserKeys k;
  k.user_name = Bytes(u.name, u.name + std::strlen(u.name));
  if (u.auth == snmp::SNMP_AUTHPROTOCOL_NONE) return k;
  k.auth = snmp::usm::find_auth_protocol(u.auth);
  const std::string ap = std::string(u.name) + "-auth-pass", pp = std::string(u.name) + "-priv-pass";
  if (!snmp::usm::localized_key(k.auth->hash, view(ap), engine, k.auth_key)) __builtin_trap();
  if (u.priv == snmp::SNMP_PRIVPROTOCOL_NONE) return k;
  k.priv = snmp::usm::find_priv_algorithm(u.priv);
  snmp::crypto::SecretBytes kul;
  if (!snmp::usm::localized_key(k.auth->hash, view(pp), engine, kul) ||
      !snmp::usm::make_priv_key(*k.priv, k.auth->hash, kul, engine, k.priv_key))
    __builtin_trap();
  return k;
}

int level_of(const FuzzUser& u) {
  if (u.auth == snmp::SNMP_AUTHPROTOCOL_NONE) return snmp::SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV;
  return u.priv == snmp::SNMP_PRIVPROTOCOL_NONE ? snmp::SNMP_SECURITY_LEVEL_AUTH_NOPRIV
                                                : snmp::SNMP_SECURITY_LEVEL_AUTH_PRIV;
}

// A frozen clock: the receiver's time stays 0 and no remote window closes
// while a fuzzing run goes on.
const auto kNow = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);

struct Setup {
  snmp::NotificationEngine engine{kOurEngine, kBoots, [] { return kNow; }};
  UserKeys ours[4];
  UserKeys theirs[4];
  Setup() {
    for (int i = 0; i < 4; ++i) {
      const FuzzUser& u = kUsers[i];
      snmp::NotificationUser config{octets(u.name), u.auth, u.priv, octets(std::string(u.name) + "-auth-pass"),
                                    octets(std::string(u.name) + "-priv-pass")};
      if (u.auth == snmp::SNMP_AUTHPROTOCOL_NONE) config.auth_password = snmp::OctetStr();
      if (u.priv == snmp::SNMP_PRIVPROTOCOL_NONE) config.priv_password = snmp::OctetStr();
      if (engine.add_user(config) != snmp::SNMPv3_USM_OK) __builtin_trap();
      ours[i] = keys_at(u, kOurEngine);
      theirs[i] = keys_at(u, kSenderEngine);
    }
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// An SNMPv3 message around `scoped` as a sender builds it: encrypted for
// authPriv, signed for the auth levels. Empty when it cannot be built.
Bytes wrap(std::uint8_t mode, snmp::mpv3::View scoped) {
  Setup& s = setup();
  const FuzzUser& u = kUsers[mode & 3];
  const bool ours = (mode & 4) != 0;
  const UserKeys& k = ours ? s.ours[mode & 3] : s.theirs[mode & 3];
  const int level = level_of(u);
  const std::uint32_t boots = (mode & 8) != 0 ? kBoots + 1 : kBoots;
  const std::uint32_t time = (mode & 8) != 0 ? 1000 : 0;
  Bytes priv_params, data(scoped.begin(), scoped.end());
  if (level == snmp::SNMP_SECURITY_LEVEL_AUTH_PRIV) {
    data.clear();
    if (snmp::usm::priv_encrypt(*k.priv, k.priv_key, boots, time, 7, scoped, priv_params, data) != snmp::SNMPv3_USM_OK)
      return {};
  }
  snmp::ber::Writer sp;
  sp.begin();
  sp.add_octets(ours ? kOurEngine : kSenderEngine);
  sp.add_int(boots);
  sp.add_int(time);
  sp.add_octets(k.user_name);
  sp.add_octets(Bytes(k.auth != nullptr ? k.auth->digest_len : 0, 0));
  sp.add_octets(priv_params);
  sp.end();
  const Bytes security = sp.take();
  snmp::ber::Writer w;
  w.begin();
  w.add_int(3);
  w.begin();
  w.add_int(1234);
  w.add_int(65507);
  std::uint8_t flags = ours ? snmp::mpv3::kFlagReportable : 0;
  if (level >= snmp::SNMP_SECURITY_LEVEL_AUTH_NOPRIV) flags |= snmp::mpv3::kFlagAuth;
  if (level == snmp::SNMP_SECURITY_LEVEL_AUTH_PRIV) flags |= snmp::mpv3::kFlagPriv;
  const std::uint8_t f[1] = {flags};
  w.add_octets(f);
  w.add_int(snmp::mpv3::kSecurityModelUsm);
  w.end();
  w.add_octets(security);
  if (level == snmp::SNMP_SECURITY_LEVEL_AUTH_PRIV)
    w.add_octets(data);
  else
    w.add_raw(data);
  w.end();
  Bytes msg = w.take();
  if (k.auth == nullptr) return msg;
  snmp::mpv3::Parsed p;
  if (snmp::mpv3::parse(msg, p) != snmp::ber::Error::none) return {};  // a clear scoped PDU that is no element
  Bytes digest;
  if (!snmp::usm::auth_sign(*k.auth, k.auth_key.view(), msg, digest)) __builtin_trap();
  std::copy(digest.begin(), digest.end(), msg.begin() + static_cast<std::ptrdiff_t>(p.auth_params_offset));
  return msg;
}

// A reply must read as a message of the version it answers.
void check_reply(const Bytes& reply) {
  if (reply.empty()) return;
  snmp::mpv3::Parsed p;
  std::int32_t version = 0;
  std::span<const std::uint8_t> community;
  snmp::Pdu pdu;
  if (snmp::mpv3::parse(reply, p) != snmp::ber::Error::none &&
      snmp::detail::decode_community_message(reply, version, community, pdu) != snmp::ber::Error::none)
    __builtin_trap();
}

void run_one(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 1 + 65507) return;
  Setup& s = setup();
  const std::uint8_t mode = data[0];
  const snmp::mpv3::View body(data + 1, size - 1);
  Bytes wrapped;
  if (mode >= 0x80) {
    wrapped = wrap(mode, body);
    if (wrapped.empty()) return;
  }
  snmp::NotificationEngine::Result r = s.engine.receive(mode >= 0x80 ? snmp::mpv3::View(wrapped) : body);
  check_reply(r.reply);
  if (r.outcome == snmp::NotificationEngine::Outcome::notification) {
    notify::Entry e;
    e.notification = std::move(r.notification);
    const std::string text = notify::block(e, {}) + notify::csv_row(e, {});
    if (text.rfind("Notification ", 0) != 0) __builtin_trap();
    (void)notify::footprint(e);
  }
}

}  // namespace

#ifndef NOTIFICATION_FUZZ_WRITE_SEEDS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  run_one(data, size);
  return 0;
}

#else

#include <fstream>

// Writes the scoped-PDU seeds: an SNMPv2-Trap and an InformRequest with
// bindings of every type, behind each wrapping mode.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  snmp::Pdu pdu;
  pdu.set_request_id(4711);
  snmp::Vb up(snmp::Oid("1.3.6.1.2.1.1.3.0"));
  up.set_uint32(snmp::sNMP_SYNTAX::TIMETICKS, 123456);
  snmp::Vb trap(snmp::Oid("1.3.6.1.6.3.1.1.4.1.0"));
  trap.set_oid_value(snmp::Oid("1.3.6.1.6.3.1.1.5.3"));
  snmp::Vb index(snmp::Oid("1.3.6.1.2.1.2.2.1.1.3"));
  index.set_int32(3);
  snmp::Vb descr(snmp::Oid("1.3.6.1.2.1.2.2.1.2.3"));
  descr.set_octets(snmp::sNMP_SYNTAX::OCTETS, {'e', 't', 'h', '0'});
  snmp::Vb counter(snmp::Oid("1.3.6.1.2.1.31.1.1.1.6.3"));
  counter.set_counter64(1234567890123ULL);
  snmp::Vb address(snmp::Oid("1.3.6.1.6.3.18.1.3.0"));
  address.set_ipaddress({192, 0, 2, 1});
  for (const snmp::Vb& vb : {up, trap, index, descr, counter, address}) pdu += vb;
  for (const auto& [type, name] : {std::pair{snmp::sNMP_PDU_TRAP, "trap"}, std::pair{snmp::sNMP_PDU_INFORM, "inform"}}) {
    pdu.set_type(type);
    snmp::ber::Writer w;
    w.begin();
    w.add_octets(kSenderEngine);
    w.add_octets(Bytes{});
    snmp::detail::encode_pdu(w, pdu, false);
    w.end();
    const Bytes scoped = w.take();
    for (int mode : {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x8D}) {
      char file[64];
      std::snprintf(file, sizeof file, "/scoped_%s_mode%02x.bin", name, mode);
      std::ofstream out(dir + file, std::ios::binary);
      out.put(static_cast<char>(mode));
      out.write(reinterpret_cast<const char*>(scoped.data()), static_cast<std::streamsize>(scoped.size()));
      Bytes input{static_cast<std::uint8_t>(mode)};
      input.insert(input.end(), scoped.begin(), scoped.end());
      run_one(input.data(), input.size());
    }
  }
  return 0;
}

#endif
