// What tests look at when secrets are involved: the items of the Secret
// Service of the test's own D-Bus session (tests/support/keyring_session.sh),
// and the places a secret must never be found: files, a process's
// arguments and environment.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Whether the test runs inside keyring_session.sh.
bool in_keyring_session();

// The Secret Service's items whose attributes include these ("NAME",
// "VALUE", ...), as secret-tool shows them: "label", "secret" and
// "attribute.NAME" for each.
std::vector<std::map<std::string, std::string>> keyring_items(const std::vector<std::string>& attributes);

// The regular files under `folder` (every depth, links not followed) that
// hold one of `needles`, with the needle found: "PATH: NEEDLE".
std::vector<std::string> files_holding(const std::string& folder, const std::vector<std::string>& needles);

// The same for a process's arguments and environment (/proc/PID/cmdline and
// /proc/PID/environ): "cmdline: NEEDLE", "environ: NEEDLE".
std::vector<std::string> process_holding(pid_t pid, const std::vector<std::string>& needles);

}  // namespace testsupport
