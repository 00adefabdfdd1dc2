// Real SNMP agents for the tests: net-snmp's snmpd and the pysnmp scripts in
// tests/support/agents/, each started on a free 127.0.0.1 port for the lifetime
// of the fixture object, plus a small helper to run the net-snmp tools.
//
// Every constructor waits until its agent answers and throws std::runtime_error
// (with the agent's log) when it does not; GoogleTest reports that as a failed
// test. Destructors stop the agent (SIGTERM, then SIGKILL) and remove its files.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// A UDP port on 127.0.0.1 that was free a moment ago (bind to port 0, read it, close).
int free_udp_port();

// Why this host has no IPv6 loopback (::1) to test on; empty when it has one.
std::string ipv6_loopback_missing();

// A UDP socket on 127.0.0.1 (or another address of this host, and a port
// of the caller's choosing) that never answers: a device that waits a
// request out. It counts what arrives.
class SilentPeer {
 public:
  explicit SilentPeer(const std::string& host = "127.0.0.1", int port = 0);
  ~SilentPeer();
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;
  int port() const { return port_; }
  // The datagrams that have arrived so far (each read and counted once).
  int datagrams();
  // Waits up to `bound` until at least n datagrams have arrived.
  bool wait_datagrams(int n, std::chrono::milliseconds bound);

 private:
  int fd_ = -1;
  int port_ = 0;
  int received_ = 0;
};

// Runs argv[0] (looked up on PATH, no shell) with the remaining arguments and
// returns what it wrote to stdout. The exit code (or 128 + signal) goes to
// *exit_code when given; stderr goes to *stderr_text when given, otherwise it is
// discarded. Throws std::runtime_error if the program cannot be started.
std::string run_command(const std::vector<std::string>& argv, int* exit_code = nullptr,
                        std::string* stderr_text = nullptr);

// Runs net-snmp's snmpbulkwalk with `args` (options, then the agent and the
// start OID; -On is added) and returns the OIDs it found, in order, without
// the leading dot and without its closing "No more variables" line. A failing
// walk is a test failure.
std::vector<std::string> snmpbulkwalk_oids(const std::vector<std::string>& args);

// One SNMPv3 user. Protocol names are net-snmp's spellings, as accepted by
// snmpd's createUser and by snmpget -a / -x:
//   auth: "" (none), "MD5", "SHA", "SHA-224", "SHA-256", "SHA-384", "SHA-512"
//   priv: "" (none), "DES", "AES", "AES-192", "AES-256" (Blumenthal key extension),
//         "AES-192-C", "AES-256-C" (triple-DES style key extension, the one this
//         program's AES192/AES256 use)
// The pysnmp v3 agent adds "3DES" (3DES-EDE), which net-snmp's tools lack.
struct V3User {
  std::string name;
  std::string auth;
  std::string auth_pass;
  std::string priv;
  std::string priv_pass;

  // "noAuthNoPriv", "authNoPriv" or "authPriv".
  std::string level() const;
  // The net-snmp command-line security arguments: -v3 -l LEVEL -u NAME [-a -A [-x -X]].
  std::vector<std::string> snmpcmd_args() const;
};

// The users every SnmpdAgent has: one noAuthNoPriv user, one authNoPriv user per
// auth protocol, and one authPriv user per (auth, priv) pair.
const std::vector<V3User>& snmpd_users();
// The user with that name in snmpd_users(); throws if there is none.
const V3User& snmpd_user(const std::string& name);

struct SnmpdOptions {
  std::string community = "public";
  // false: the whole tree net-snmp serves is visible (a v2c bulk walk of it is
  // about 8 000 objects and takes well under a second on loopback).
  // true: only the system group (1.3.6.1.2.1.1) and interfaces (1.3.6.1.2.1.2).
  bool limited_view = false;
  // More snmpd.conf lines, appended as they are.
  std::vector<std::string> extra_config;
  // true: sysContact.0, sysName.0 and sysLocation.0 are left to snmpd's defaults,
  // so that a rwcommunity line makes them writable (the config fixes them otherwise).
  bool writable_system = false;
  // true: also on udp6:[::1]:PORT (the same port), serving the same there.
  bool ipv6 = false;
  // Also listening here, each "ADDRESS:PORT" (198.18.1.10:161 in a network
  // namespace of the test's own).
  std::vector<std::string> endpoints;
  // Where community requests may also come from ("198.18.0.0/15"); empty:
  // 127.0.0.1 only.
  std::string community_source;
  // false: no SNMPv3 user (the engine still answers discovery).
  bool v3_users = true;
};

// net-snmp's agent in the foreground on udp:127.0.0.1:PORT with a config,
// persistent directory, pid file and log in a private temporary directory.
// sysDescr.0, sysContact.0, sysName.0 and sysLocation.0 hold the constants below.
class SnmpdAgent {
 public:
  static constexpr const char* kSysDescr = "Test agent for the SNMP browser";
  static constexpr const char* kSysContact = "tests@localhost";
  static constexpr const char* kSysName = "browser-test-agent";
  static constexpr const char* kSysLocation = "Loopback rack 1";

  explicit SnmpdAgent(SnmpdOptions options = {});
  ~SnmpdAgent();
  SnmpdAgent(const SnmpdAgent&) = delete;
  SnmpdAgent& operator=(const SnmpdAgent&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:PORT"
  std::string address() const;
  const std::string& community() const { return options_.community; }
  const std::vector<V3User>& users() const { return snmpd_users(); }
  // The agent's log so far (for failure messages).
  std::string log() const;

 private:
  bool start_once(std::string* why);
  void stop();

  SnmpdOptions options_;
  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;  // the watchdog shell the agent runs under
  int lifeline_fd_ = -1;
  pid_t owner_ = -1;  // a forked copy of the object (a death test) leaves the agent alone
};

// net-snmp's notification receiver in the foreground on udp:127.0.0.1:PORT,
// with a config of the test's own (`config`: its lines, nothing else is read)
// and a persistent directory of its own, writing what it receives to its log
// with numeric OIDs (-On). Ready once it listens.
class SnmptrapdReceiver {
 public:
  explicit SnmptrapdReceiver(std::vector<std::string> config);
  ~SnmptrapdReceiver();
  SnmptrapdReceiver(const SnmptrapdReceiver&) = delete;
  SnmptrapdReceiver& operator=(const SnmptrapdReceiver&) = delete;

  int port() const { return port_; }
  std::string log() const;
  // Waits up to `bound` until the log holds `text` at least `count` times.
  bool wait_for(const std::string& text, int count, std::chrono::milliseconds bound) const;

 private:
  bool start_once(std::string* why);
  void stop();

  std::vector<std::string> config_;
  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;  // the watchdog shell it runs under
  int lifeline_fd_ = -1;
  pid_t owner_ = -1;  // a forked copy of the object (a death test) leaves it alone
};

// /usr/bin/python3 tests/support/agents/<script> --port N [args...]; ready once
// the script prints a line "READY". The script's stderr goes to a log file.
class PysnmpAgent {
 public:
  PysnmpAgent(const std::string& script, std::vector<std::string> args = {});
  ~PysnmpAgent();
  PysnmpAgent(const PysnmpAgent&) = delete;
  PysnmpAgent& operator=(const PysnmpAgent&) = delete;

  int port() const { return port_; }
  std::string address() const;
  std::string log() const;

 private:
  bool start_once(std::string* why);
  void stop();

  std::string script_;
  std::vector<std::string> args_;
  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;  // the watchdog shell the agent runs under
  int lifeline_fd_ = -1;
  int stdout_fd_ = -1;
  pid_t owner_ = -1;  // a forked copy of the object (a death test) leaves the agent alone
};

// The scripted SNMPv2c responder (agents/scripted_agent.py; its header tells the
// details). It serves, in this order:
//   1.3.6.1.4.1.99999.1.0.1.0  INTEGER -42
//   1.3.6.1.4.1.99999.1.0.2.0  Counter32 4294967295
//   1.3.6.1.4.1.99999.1.0.3.0  Gauge32 123456
//   1.3.6.1.4.1.99999.1.0.4.0  TimeTicks 8640000
//   1.3.6.1.4.1.99999.1.0.5.0  Counter64 18446744073709551615
//   1.3.6.1.4.1.99999.1.0.6.0  IpAddress 192.0.2.1
//   1.3.6.1.4.1.99999.1.0.7.0  OBJECT IDENTIFIER 1.3.6.1.2.1.1.1.0
//   1.3.6.1.4.1.99999.1.0.8.0  OCTET STRING 00 01 7f 80 fe ff
//   1.3.6.1.4.1.99999.1.1.<i>.0  OCTET STRING "value-<i>", i = 1..objects
// then endOfMibView. Get of anything else: noSuchInstance under
// 1.3.6.1.4.1.99999, noSuchObject elsewhere. The community is not checked.
// `scenario` is one or more (comma-separated) of: normal, no_bindings,
// end_of_view_middle, no_such_instance_and_null, two_bindings, more_than_ten,
// stop_after=K, error_status=E, wrong_id_first (every answer is preceded by one
// with request-id + 1), slow_ms=M, vendor_table (also a table no MIB names at
// 1.3.6.1.4.1.99999.2, one row per object; see the script).
class ScriptedAgent : public PysnmpAgent {
 public:
  explicit ScriptedAgent(const std::string& scenario = "normal", int objects = 20);
};

// The pysnmp SNMPv3 command responder (agents/v3_agent.py) with the users of
// pysnmp_v3_users(): the privacy protocols snmpd lacks. It serves pysnmp's default
// objects (sysDescr.0 is "PySNMP engine version ..."), and SNMPv2c with community
// "public". engine_id_hex fixes snmpEngineID (e.g. "8000000001020304"); empty lets
// pysnmp choose.
class PysnmpV3Agent : public PysnmpAgent {
 public:
  explicit PysnmpV3Agent(const std::string& engine_id_hex = "");
};

// Users of PysnmpV3Agent, for MD5 and SHA: priv "3DES", "AES-192-C" or "AES-256-C"
// (see V3User), "AES-192" and "AES-256" (the Blumenthal key extension, a second
// implementation beside snmpd's), and "AES".
const std::vector<V3User>& pysnmp_v3_users();
const V3User& pysnmp_v3_user(const std::string& name);

// Full path of a script in tests/support/agents/.
std::string agent_script(const std::string& name);

// argv for agents/pysnmp_get.py: an SNMPv3 Get with pysnmp's manager (the only
// client here that speaks 3DES) to 127.0.0.1:port. Run it with run_command; it
// prints "OID = value" lines and exits 0, or prints the error and exits 1.
std::vector<std::string> pysnmp_get_argv(int port, const V3User& user, const std::vector<std::string>& oids);

}  // namespace testsupport
