// SNMPv3 message processing (v3MP), user-based security (USM) and the
// registry of authentication and privacy modules.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "snmp/octetstr.h"

namespace snmp {

// Authentication protocol numbers.
inline constexpr int SNMP_AUTHPROTOCOL_NONE = 1;
inline constexpr int SNMP_AUTHPROTOCOL_HMACMD5 = 2;
inline constexpr int SNMP_AUTHPROTOCOL_HMACSHA = 3;
inline constexpr int SNMP_AUTHPROTOCOL_HMAC128SHA224 = 4;
inline constexpr int SNMP_AUTHPROTOCOL_HMAC192SHA256 = 5;
inline constexpr int SNMP_AUTHPROTOCOL_HMAC256SHA384 = 6;
inline constexpr int SNMP_AUTHPROTOCOL_HMAC384SHA512 = 7;

// Privacy protocol numbers.
inline constexpr int SNMP_PRIVPROTOCOL_NONE = 1;
inline constexpr int SNMP_PRIVPROTOCOL_DES = 2;
inline constexpr int SNMP_PRIVPROTOCOL_3DESEDE = 3;
inline constexpr int SNMP_PRIVPROTOCOL_AES128 = 4;
inline constexpr int SNMP_PRIVPROTOCOL_IDEA = 9;
inline constexpr int SNMP_PRIVPROTOCOL_AES192 = 20;
inline constexpr int SNMP_PRIVPROTOCOL_AES256 = 21;
inline constexpr int SNMP_PRIVPROTOCOL_AES128W3DESKEYEXT = 22;
inline constexpr int SNMP_PRIVPROTOCOL_AES192W3DESKEYEXT = 23;
inline constexpr int SNMP_PRIVPROTOCOL_AES256W3DESKEYEXT = 24;

// How a privacy protocol works; defined inside the engine.
struct PrivAlgorithm;

// A privacy module. The engine's own modules derive from it.
class Priv {
 public:
  virtual ~Priv() = default;
  virtual int get_id() const = 0;
  virtual const char* get_id_string() const = 0;
  // The engine's algorithm behind the module; a module without one cannot
  // encrypt, and a user naming it fails at request time.
  virtual const PrivAlgorithm* algorithm() const { return nullptr; }
};

// AES in CFB-128 whose key is lengthened with the triple-DES key extension.
// aes_type: the plain AES variant it is built on (4, 20 or 21);
// id: the number it is registered under (22, 23 or 24). Only the pairs
// (4, 22), (20, 23) and (21, 24) make a module; any other pair leaves it with
// id -1, which the registry refuses.
class PrivAESW3DESKeyExt : public Priv {
 public:
  PrivAESW3DESKeyExt(int aes_type, int id);
  ~PrivAESW3DESKeyExt() override;
  int get_id() const override { return id_; }
  const char* get_id_string() const override;
  const PrivAlgorithm* algorithm() const override;
  // The plain AES variant it was made from (4, 20 or 21, as given).
  int get_aes_type() const { return aes_type_; }

 private:
  int aes_type_;
  int id_;
};

class AuthPriv {
 public:
  virtual ~AuthPriv() = default;
  // Registers the module under its id, replacing any module with that id.
  // SNMPv3_USM_OK (1400) on success, -1 for a module without a valid id.
  virtual int add_priv(std::unique_ptr<Priv> priv) = 0;
  // Whether a privacy module is registered under this number. IDEA (9) is
  // registered only where the crypto library offers it.
  virtual bool has_priv(int id) const = 0;
};

class USM {
 public:
  virtual ~USM() = default;
  // Registers (or replaces) a user. 1400 on success; the protocol numbers and
  // pass phrases are not checked here: a user whose keys cannot be made fails
  // at request time with 1404.
  virtual int add_usm_user(const OctetStr& user_name, const OctetStr& security_name, long auth_protocol,
                           long priv_protocol, const OctetStr& auth_password, const OctetStr& priv_password) = 0;
  virtual AuthPriv* get_auth_priv() = 0;
};

// An SNMPv3 engine: its USM with the users, and what it learns of the
// devices it talks to (their engine IDs, boots and times). A session uses it
// through Snmp::use_v3mp; any number may exist at once, each with its own
// users and its own discoveries. status is SNMPv3_MP_OK (-1401).
class v3MP {
 public:
  v3MP(const OctetStr& engine_id, unsigned int engine_boots, int& status);
  ~v3MP();
  v3MP(const v3MP&) = delete;
  v3MP& operator=(const v3MP&) = delete;

  USM* get_usm();

  // When this engine's snmpEngineBoots last changed: its snmpEngineTime, sent
  // with the traps it originates, counts the seconds since (RFC 3414 2.2.1).
  // By default the v3MP's construction.
  void set_engine_start(std::chrono::steady_clock::time_point start);

  struct Impl;
  Impl* impl() { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// What an engine's answer to a discovery probe (RFC 3414 4) says of it: its
// snmpEngineID and the engine boots and time it gave with it (agents that
// give them only to authenticated requests send zeros).
struct EngineReport {
  OctetStr engine_id;
  std::uint32_t boots = 0;
  std::uint32_t time = 0;
};

// The value to write into a KeyChange object (RFC 3414 5: usmUserAuthKeyChange,
// usmUserPrivKeyChange and their Own twins) so that a user's key becomes the
// one new_password makes: both keys are localised to engine_id with the hash
// of auth_protocol; with priv_protocol SNMP_PRIVPROTOCOL_NONE it is the
// authentication key, otherwise the privacy key of that protocol, as long as
// the protocol uses it. The random half comes from the system's
// cryptographic generator. SNMPv3_USM_OK (1400); 1412 or 1413 for a protocol
// the engine lacks; 1401 for an empty pass phrase or a crypto failure.
int make_key_change(long auth_protocol, long priv_protocol, const OctetStr& old_password,
                    const OctetStr& new_password, const OctetStr& engine_id, OctetStr& value);

// How many pass phrases this process has turned into keys (RFC 3414 A.2.1's
// hash of a megabyte). Localised keys are kept in a cache the whole process
// shares, so a second run to the same device with the same user adds none.
std::uint64_t key_derivation_count();

}  // namespace snmp
