// The SNMPv3 users (and the SNMPv1/v2c communities) whose notifications are
// taken, as the operator gives them:
// the protocol names of the browser and one user a line in a file
//
//   USER AUTH-PROTOCOL AUTH-PASS PRIV-PROTOCOL PRIV-PASS
//
// with "None" where there is none. Blank lines and lines starting with '#'
// are skipped. No message ever holds a pass phrase.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ops/v3/usm_setup.h"
#include "snmp/notification.h"

namespace notify {

// The names, "None" last (authentication) and first (privacy), as the
// browser's SNMPv3 fields offer them.
inline constexpr const auto& kAuthProtocolNames = ops::kAuthProtocolNames;
inline constexpr const auto& kPrivProtocolNames = ops::kPrivProtocolNames;

// A user as entered, with the protocol names kept for showing it.
struct ReceiverUser {
  snmp::NotificationUser user;
  std::string auth_name;  // "None" when there is no authentication
  std::string priv_name;  // "None" when there is no privacy

  std::string name() const;
};

// Checks and builds one user: a name of 1 to 32 bytes without white space,
// known protocol names, privacy only with authentication, and a pass phrase
// (not "None", at least 8 characters as RFC 3414 asks) for each protocol.
// Nothing and the reason when the fields do not make a user; the reason never
// holds a field but the user name.
std::optional<ReceiverUser> make_user(std::string_view name, std::string_view auth, std::string_view auth_pass,
                                      std::string_view priv, std::string_view priv_pass, std::string& error);

// The users of a file's text; the reason names the line. A name given twice is refused.
bool parse_users(std::string_view text, std::vector<ReceiverUser>& users, std::string& error);

// Reads a users file: a regular file with no permission for its group or
// others (refused with a message saying so), at most 1 MiB.
bool read_users_file(const std::string& path, std::vector<ReceiverUser>& users, std::string& error);

// The communities whose SNMPv1 and SNMPv2c notifications are taken, by the same
// rules: one a line (blanks around it dropped), 1 to 255 characters, blank
// lines and lines starting with '#' skipped, none given twice. No message ever
// holds a community.
std::optional<snmp::OctetStr> make_community(std::string_view text, std::string& error);
bool parse_communities(std::string_view text, std::vector<snmp::OctetStr>& communities, std::string& error);
bool read_communities_file(const std::string& path, std::vector<snmp::OctetStr>& communities, std::string& error);

}  // namespace notify
