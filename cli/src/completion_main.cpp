// Writes the bash completion of snmp-browser-cli to standard output: the
// build installs what it writes.
#include <cstdio>

#include "cli/command_line.h"

int main() {
  const std::string script = cli::completion_script();
  return std::fwrite(script.data(), 1, script.size(), stdout) == script.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
