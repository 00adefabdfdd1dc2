// Saved devices and credential sets on the command line: the `credentials`
// and `devices` commands that keep them, and what --device, --credentials
// and net-snmp's files give a run.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "devices/profile.h"
#include "devices/keyring.h"
#include "notify/users.h"

namespace cli {

// Whether the arguments are one of the commands that keep devices and
// credential sets: their first word is "credentials" or "devices".
bool is_devices_command(const std::vector<std::string>& args);

// Runs that command; answers the exit status (0, 1 when the output could not
// be written, 2 when the file or the values were refused, 64 on a usage
// error). Secrets come from the environment, the file options or `in` (the
// terminal, without echo), never from an argument.
int run_devices_command(const std::vector<std::string>& args, const EnvLookup& env, std::FILE* in,
                        std::FILE* out, std::FILE* err);

// Fills the run's settings that no option gave from the saved device
// (--device), the credential set (--credentials) or, with neither a
// --device nor --no-snmp-conf, net-snmp's files for the host typed.
// Secrets the set needs and the keyring does not give are asked for on `in`.
// 0, or the exit status after the reason went to `err`.
int apply_saved_settings(CommandLine& command, const EnvLookup& env, std::FILE* in, std::FILE* err);

// The receiver's SNMPv3 users from the credential sets of --credentials and
// the device of --device, added to `users`. False after the reason went to `err`.
bool add_credential_users(const CommandLine& command, std::vector<notify::ReceiverUser>& users, std::FILE* in,
                          std::FILE* err);

// A saved credential set with its secrets (from the keyring, else asked for
// on `in`), for the commands that try sets on many devices; nullopt after
// the reason went to `err`.
struct SavedSet {
  devices::CredentialSet set;
  devices::SetSecrets secrets;
};
std::optional<SavedSet> saved_set(const std::string& name, std::FILE* in, std::FILE* err);

// The names of the saved devices in GROUP and the groups below it, in the
// order they were saved; nullopt after the reason went to `err` (no such
// group, an unreadable devices file).
std::optional<std::vector<std::string>> devices_in_group(const std::string& group, std::FILE* err);

}  // namespace cli
