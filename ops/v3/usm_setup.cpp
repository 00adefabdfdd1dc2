#include "ops/v3/usm_setup.h"

#include <array>
#include <cstdio>
#include <utility>

#include "snmp/status.h"

namespace ops {
namespace {

struct NamedProtocol {
  std::string_view name;
  std::int32_t number;
};

// "None" and every name missing here select no protocol.
constexpr std::array<NamedProtocol, 6> kAuthProtocols{{
    {"MD5", snmp::SNMP_AUTHPROTOCOL_HMACMD5},
    {"SHA1", snmp::SNMP_AUTHPROTOCOL_HMACSHA},
    {"HMAC128SHA224", snmp::SNMP_AUTHPROTOCOL_HMAC128SHA224},
    {"HMAC192SHA256", snmp::SNMP_AUTHPROTOCOL_HMAC192SHA256},
    {"HMAC256SHA384", snmp::SNMP_AUTHPROTOCOL_HMAC256SHA384},
    {"HMAC384SHA512", snmp::SNMP_AUTHPROTOCOL_HMAC384SHA512},
}};

// AES192 and AES256 mean the modules with the triple-DES key extension,
// AES192B and AES256B the plain AES modules, whose keys are lengthened by
// hashing (the Blumenthal draft); AES128 needs no extension either way.
constexpr std::array<NamedProtocol, 8> kPrivProtocols{{
    {"DES", snmp::SNMP_PRIVPROTOCOL_DES},
    {"3DES", snmp::SNMP_PRIVPROTOCOL_3DESEDE},
    {"IDEA", snmp::SNMP_PRIVPROTOCOL_IDEA},
    {"AES128", snmp::SNMP_PRIVPROTOCOL_AES128W3DESKEYEXT},
    {"AES192", snmp::SNMP_PRIVPROTOCOL_AES192W3DESKEYEXT},
    {"AES256", snmp::SNMP_PRIVPROTOCOL_AES256W3DESKEYEXT},
    {"AES192B", snmp::SNMP_PRIVPROTOCOL_AES192},
    {"AES256B", snmp::SNMP_PRIVPROTOCOL_AES256},
}};

// The key-extended modules, in the order they are added: the plain AES
// variant each is built on, and the number it is registered under.
constexpr std::array<std::pair<int, int>, 3> kKeyExtendedAes{{
    {snmp::SNMP_PRIVPROTOCOL_AES128, snmp::SNMP_PRIVPROTOCOL_AES128W3DESKEYEXT},
    {snmp::SNMP_PRIVPROTOCOL_AES192, snmp::SNMP_PRIVPROTOCOL_AES192W3DESKEYEXT},
    {snmp::SNMP_PRIVPROTOCOL_AES256, snmp::SNMP_PRIVPROTOCOL_AES256W3DESKEYEXT},
}};

void add_user(snmp::v3MP& mp, const UsmParams& params) {
  snmp::USM* usm = mp.get_usm();
  for (const auto& [aes_type, id] : kKeyExtendedAes)
    (void)usm->get_auth_priv()->add_priv(std::make_unique<snmp::PrivAESW3DESKeyExt>(aes_type, id));
  // A user that cannot be registered shows up as the request's error.
  (void)usm->add_usm_user(params.user_name, params.user_name, params.auth_protocol, params.priv_protocol,
                          params.auth_password, params.priv_password);
}

template <std::size_t N>
std::int32_t look_up(const std::array<NamedProtocol, N>& table, std::string_view name, std::int32_t none) {
  for (const auto& entry : table)
    if (entry.name == name) return entry.number;
  return none;
}

}  // namespace

std::int32_t auth_protocol_number(std::string_view name) {
  return look_up(kAuthProtocols, name, snmp::SNMP_AUTHPROTOCOL_NONE);
}

std::int32_t priv_protocol_number(std::string_view name) {
  return look_up(kPrivProtocols, name, snmp::SNMP_PRIVPROTOCOL_NONE);
}

UsmParams derive_usm_params(std::string_view auth_protocol, const std::string& user_name,
                            const std::string& auth_password, std::string_view priv_protocol,
                            const std::string& priv_password) {
  UsmParams p;
  p.auth_protocol = auth_protocol_number(auth_protocol);
  p.priv_protocol = priv_protocol_number(priv_protocol);
  // Only the literal "None" lowers the level: an unknown name selects no
  // protocol but leaves the level asking for one, and the request then fails.
  if (auth_protocol == "None")
    p.security_level = 1;
  else if (priv_protocol == "None")
    p.security_level = 2;
  else
    p.security_level = 3;
  p.user_name = snmp::OctetStr(user_name.c_str());
  p.auth_password = snmp::OctetStr(auth_password.c_str());
  p.priv_password = snmp::OctetStr(priv_password.c_str());
  return p;
}

std::unique_ptr<snmp::v3MP> setup_usm(const UsmParams& params, const snmp::OctetStr& engine_id,
                                      unsigned int engine_boots) {
  int status = 0;
  auto mp = std::make_unique<snmp::v3MP>(engine_id, engine_boots, status);
  if (status != snmp::SNMPv3_MP_OK) {
    std::printf("Error initializing v3MP: %d\n", status);
    std::fflush(stdout);
    return nullptr;
  }
  add_user(*mp, params);
  return mp;
}

void release_usm(std::unique_ptr<snmp::v3MP> mp) { mp.reset(); }

}  // namespace ops
