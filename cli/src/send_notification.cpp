/*
 * Builds a trap or an inform from the command line and returns it as a run that sends it later.
 * The request is first checked against the SNMP version. Then the notification's rows are defined,
 * overlaid with the values given as arguments and, with --values-from, completed by a read from a
 * device. Preparing the rows yields the bindings, which the returned work carries with it. A
 * result of nullopt always comes with an exit status in `status` that says whether the request was
 * refused or a device gave no values.
 */
#include "cli/send_notification.h"

#include <arpa/inet.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "cli/devices_cli.h"
#include "present/utf.h"
#include "ops/notification.h"
#include "ops/set.h"
#include "run/settings.h"
#include "setreq/value.h"
#include "snmp/device_address.h"
#include "trapsend/definition.h"
#include "trapsend/engine.h"

namespace cli {

namespace {

constexpr int kRefused = 2;
constexpr int kNoAnswer = 3;

void say(std::FILE* err, const std::string& text) { std::fprintf(err, "snmp-browser-cli: %s\n", text.c_str()); }

// Takes the settings by value because it fills in derived fields. The masked community is made
// from community_sent, so that must be set first, and both must be in place before device_of reads
// them.
ops::Device read_device(run::RequestSettings settings) {
  settings.community_sent = run::community_sent(settings.context, settings.community);
  settings.masked_community = run::masked_community(settings.community_sent);
  return run::device_of(settings);
}

// The device --values-from names: an IP address or a name after udp: or
// udp6: (with a port, else 161), read with the notification's own version and
// credentials, or else a saved device with its own. False once the reason went
// to `err`.
bool values_device(const CommandLine& command, const EnvLookup& env, std::FILE* in, std::FILE* err,
                   ops::Device& out, int& status) {
  const std::string& from = command.send.values_from;
  const snmp::ParsedAddress parsed = snmp::parse_device_address(from);
  // A bare name does not count as an address: "udp:router1" is read directly, while "router1" has
  // no transport and goes on to the saved devices.
  if (parsed.ok() && (parsed.address->kind == snmp::DeviceAddress::Kind::ip || !parsed.address->transport.empty())) {
    run::RequestSettings s = command.settings;
    s.address = present::utf16_if_valid(from).value_or(std::u16string());
    s.port = u"161";  // unless the address names its port
    out = read_device(std::move(s));
    return true;
  }
  // Starts from a fresh command line, not from `command`, so that the notification's own version
  // and credentials are not used for the saved device.
  CommandLine saved;
  saved.action = CommandLine::Action::kRun;
  saved.device = from;
  saved.no_snmp_conf = true;
  run::RequestSettings& s = saved.settings;
  s.port = u"161";
  s.version = u"v2c";
  s.timeout = u"1";
  s.auth_protocol = u"MD5";
  s.priv_protocol = u"None";
  if (const int st = apply_saved_settings(saved, env, in, err); st != 0) {
    status = st;
    return false;
  }
  out = read_device(saved.settings);
  return true;
}

}  // namespace

std::optional<run::OwnRun> notification_run(const CommandLine& command, const mib::Store& store,
                                            const EnvLookup& env, std::FILE* in, std::FILE* err, int& status) {
  // Set first so that a plain `return std::nullopt` below means refused. Only a failed device
  // lookup or read puts another code here, and 0 is stored just before the run is returned.
  status = kRefused;
  const CommandLine::Send& send = command.send;
  const bool v1 = command.settings.version == u"v1";
  const bool v3 = command.settings.version == u"v3";
  if (send.inform && v1) {
    say(err, "SNMPv1 has no inform: send a trap (--send-trap), or choose v2c or v3");
    return std::nullopt;
  }
  std::optional<std::array<std::uint8_t, 4>> agent;
  if (!send.agent_address.empty()) {
    in_addr parsed{};
    if (!v1) {
      say(err, "--agent-address is an SNMPv1 trap's: it goes with --snmp-version v1");
      return std::nullopt;
    }
    if (::inet_pton(AF_INET, send.agent_address.c_str(), &parsed) != 1) {
      say(err, "--agent-address: not a dotted IPv4 address");
      return std::nullopt;
    }
    // s_addr is in network byte order, so copying its bytes in memory order gives the address as
    // written, a.b.c.d as {a, b, c, d}, on any host.
    std::array<std::uint8_t, 4> ip{};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&parsed.s_addr);
    std::copy(bytes, bytes + 4, ip.begin());
    agent = ip;
  }

  const trapsend::Definition definition = trapsend::define(store, send.notification, send.index);
  // A copy, since merging and reading change the rows while prepare still needs the definition as
  // it was.
  std::vector<trapsend::Row> rows = definition.rows;
  std::vector<setreq::Assignment> given;
  for (const CommandLine::SetArgument& a : command.set_arguments) {
    // A type that cannot be parsed falls back to the one from the MIB.
    given.push_back({a.object, setreq::parse_type(a.type).value_or(setreq::Type::from_mib), a.value});
  }
  trapsend::merge(store, rows, given);
  // Runs after the merge, so the choice of objects to read sees the values already given. A
  // notification that could not be defined causes no traffic to the device.
  if (!send.values_from.empty() && definition.error.empty()) {
    const std::vector<snmp::Oid> oids = trapsend::objects_to_read(store, rows);
    ops::Device device;
    // With nothing to read, the device is neither looked up nor contacted.
    if (!oids.empty()) {
      if (!values_device(command, env, in, err, device, status)) return std::nullopt;
      const ops::ReadResult read = ops::read_values(device, oids);
      if (!read.answered) {
        // The problem text may span lines, but the message is to stay on one: "no answer\ntried
        // twice\n" becomes "no answer tried twice". Trailing breaks go first so that they do not
        // turn into spaces at the end.
        std::string problem = present::utf8_lone_surrogates_replaced(read.problem);
        while (!problem.empty() && (problem.back() == '\n' || problem.back() == ' ')) problem.pop_back();
        for (char& c : problem) {
          if (c == '\n') c = ' ';
        }
        say(err, "--values-from: the values could not be read: " + problem);
        status = kNoAnswer;
        return std::nullopt;
      }
      trapsend::take_read_values(store, rows, read.values);
    }
  }

  trapsend::PrepareOptions options;
  options.v1 = v1;
  options.force = command.force;
  options.uptime = trapsend::uptime();
  // Errors and refusals are both printed before sendable() decides. Under --force the refusals
  // still appear, marked as overridden, so the user sees which checks were passed over.
  const trapsend::Prepared prepared = trapsend::prepare(store, definition, rows, options);
  for (const std::string& error : prepared.errors) say(err, error);
  for (const std::string& refusal : prepared.refusals) {
    say(err, refusal + (command.force ? " (sent anyway: --force)" : " (--force sends it anyway)"));
  }
  std::fflush(err);
  if (!prepared.sendable()) return std::nullopt;

  ops::Notification notification;
  notification.kind = send.inform ? ops::NotificationKind::inform : ops::NotificationKind::trap;
  notification.name = definition.name;
  notification.bindings = prepared.bindings;
  notification.agent_address = agent;
  // In SNMPv3 the sender of a trap is the authoritative engine, so it needs an engine of its own;
  // for an inform that role is the receiver's. A warning from starting the engine is shown but
  // does not stop the run.
  if (v3 && !send.inform) {
    std::string warning;
    notification.engine = trapsend::start_local_engine(warning);
    if (!warning.empty()) say(err, "warning: " + warning);
  }
  run::OwnRun run;
  run.request_type = send.inform ? u"Inform" : u"Trap";
  // The notification is moved into the closure because the work runs after this function has
  // returned. The device and the cancel handle arrive only with that call.
  run.work = [notification = std::move(notification)](const ops::Device& device,
                                                      const std::shared_ptr<snmp::Cancel>& cancel,
                                                      const std::function<bool(ops::Block)>& deliver) {
    return ops::send_notification(device, notification, cancel, deliver);
  };
  status = 0;
  return run;
}

}  // namespace cli
