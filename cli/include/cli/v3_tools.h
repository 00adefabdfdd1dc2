// The command line's SNMPv3 tools: --check (the SNMPv3 check, v3check/) and
// the changes of users on the device (usmusers/): --change-password,
// --clone-user, --delete-user. Their options, and running them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mib/store.h"

namespace cli {

struct CommandLine;

struct V3ToolOptions {
  bool check = false;          // --check
  bool try_protocols = false;  // --try-protocols: with --check, try the other protocols
  bool change_password = false;  // --change-password
  std::optional<std::string> clone_user;   // --clone-user NAME
  std::optional<std::string> clone_from;   // --clone-from NAME (default: --user)
  std::optional<std::string> delete_user;  // --delete-user NAME
  bool yes = false;                        // --yes: no confirmation asked
  std::optional<std::string> new_auth_file, new_priv_file;  // --new-auth-password-file, --new-priv-password-file
  bool version_given = false;  // --snmp-version was given (they are SNMPv3's)
  // The new pass phrases, from SNMP_NEW_AUTH_PASSWORD and SNMP_NEW_PRIV_PASSWORD
  // or the files; asked on the terminal at run time when neither is given.
  std::optional<std::string> new_auth_password, new_priv_password;

  bool any() const { return check || try_protocols || change_password || clone_user || clone_from || delete_user || yes || new_auth_file || new_priv_file; }
};

// Makes `command` (its settings read, its other options parsed) the tool's
// command: the checks between the options, SNMPv3 for the version, the new
// pass phrases from the environment or their files. `other` names an option
// given that does not go with the tools (empty: none). A usage error, or nothing.
std::optional<std::string> finish_v3_tool_command(CommandLine& command, const std::string& other,
                                                  const std::function<std::optional<std::string>(const char*)>& env);

// Runs the tool of a kV3Tool command and answers the exit status: 0 when the
// check passed every step or the change was made (and checked), or Ctrl+C
// stopped it; 3 when a step failed or the change was not made; 2 when the
// settings were refused or a confirmation was not given. `names` resolves an
// object name and names enterprises. Blocks SIGINT in the calling thread
// before any thread exists, and takes it with sigwait.
int run_v3_tool(const CommandLine& command, std::shared_ptr<const mib::Store> names, std::FILE* out, std::FILE* err);

}  // namespace cli
