/*
 * Checks the command's Set arguments against the MIB store and turns them into bindings. The loop
 * goes on after a refusal so that one run reports the problems of all arguments, but a single
 * refusal leaves the caller with no bindings at all.
 */
#include "cli/set_command.h"

#include "setreq/value.h"

namespace cli {

std::optional<std::vector<snmp::Vb>> set_bindings(const CommandLine& command, const mib::Store& store,
                                                  std::FILE* err) {
  setreq::Options options;
  options.v1 = command.settings.version == u"v1";
  std::vector<snmp::Vb> bindings;
  bool refused = false;
  for (const CommandLine::SetArgument& argument : command.set_arguments) {
    const std::optional<setreq::Type> type = setreq::parse_type(argument.type);
    // An unreadable type is replaced by from_mib only to make the call; the test below still
    // refuses the argument.
    const setreq::Checked checked =
        setreq::check(store, {argument.object, type.value_or(setreq::Type::from_mib), argument.value}, options);
    if (!type || !checked.error.empty()) {
      std::fprintf(err, "snmp-browser-cli: %s\n", type ? checked.error.c_str() : "TYPE is not a Set type");
      refused = true;
      continue;
    }
    for (const std::string& refusal : checked.refusals) {
      std::fprintf(err, command.force ? "snmp-browser-cli: %s (sent anyway: --force)\n"
                                      : "snmp-browser-cli: %s (--force sends it anyway)\n",
                   refusal.c_str());
    }
    if (!checked.sendable(command.force)) refused = true;
    if (checked.binding) bindings.push_back(*checked.binding);
  }
  std::fflush(err);
  if (refused) return std::nullopt;
  return bindings;
}

}  // namespace cli
