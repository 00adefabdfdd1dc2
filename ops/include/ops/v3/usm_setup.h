// The per-run SNMPv3 security set-up: protocol names to numbers, the security
// level, the v3MP with its USM, the key-extended AES modules and the user.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "snmp/octetstr.h"
#include "snmp/v3.h"

namespace ops {

// The security values of one run.
struct UsmParams {
  std::int32_t auth_protocol = snmp::SNMP_AUTHPROTOCOL_NONE;
  std::int32_t priv_protocol = snmp::SNMP_PRIVPROTOCOL_NONE;
  std::int32_t security_level = 1;  // 1 noAuthNoPriv, 2 authNoPriv, 3 authPriv
  snmp::OctetStr user_name;
  snmp::OctetStr auth_password;
  snmp::OctetStr priv_password;
};

// Every protocol name the set-up knows, in the order a front end offers them:
// authentication from MD5 to "None" (noAuthNoPriv), privacy from "None".
inline constexpr std::array<std::string_view, 7> kAuthProtocolNames{
    "MD5", "SHA1", "HMAC128SHA224", "HMAC192SHA256", "HMAC256SHA384", "HMAC384SHA512", "None"};
// AES192 and AES256 lengthen the key as triple-DES does (Cisco's AES-192/256,
// net-snmp's AES-192-C/AES-256-C); AES192B and AES256B as the Blumenthal
// draft does (net-snmp's AES-192/AES-256).
inline constexpr std::array<std::string_view, 9> kPrivProtocolNames{"None",   "DES",    "3DES",   "IDEA",   "AES128",
                                                                    "AES192", "AES256", "AES192B", "AES256B"};

// Other names the command line takes for privacy protocols, and the name each
// stands for.
struct ProtocolAlias {
  std::string_view alias;
  std::string_view name;
};
inline constexpr std::array<ProtocolAlias, 2> kPrivProtocolAliases{{{"AES192C", "AES192"}, {"AES256C", "AES256"}}};

// Names are matched whole and case-sensitively; a name the table does not hold
// selects no protocol (1). The level: "None" as authentication gives 1 whatever
// the privacy name; else "None" as privacy gives 2; else 3. The three texts are
// taken up to their first zero byte.
[[nodiscard]] std::int32_t auth_protocol_number(std::string_view name);
[[nodiscard]] std::int32_t priv_protocol_number(std::string_view name);
[[nodiscard]] UsmParams derive_usm_params(std::string_view auth_protocol, const std::string& user_name,
                            const std::string& auth_password, std::string_view priv_protocol,
                            const std::string& priv_password);

// Creates the run's v3MP (by default with an empty engine ID and boots 0; a
// session that originates notifications gives its own), adds the AES modules with
// the triple-DES key extension (22, 23, 24) to its USM's registry and registers
// the user under its name, which is also its security name. Every run has its
// own: runs side by side never wait for each other. Should the v3MP not be
// created, writes "Error initializing v3MP: <status>" and a line end to
// standard output and answers nullptr.
[[nodiscard]] std::unique_ptr<snmp::v3MP> setup_usm(const UsmParams& params,
                                                    const snmp::OctetStr& engine_id = snmp::OctetStr(),
                                                    unsigned int engine_boots = 0);

// Destroys the v3MP with its USM, registry and users.
void release_usm(std::unique_ptr<snmp::v3MP> mp);

}  // namespace ops
