// The receiver's own SNMPv3 engine (and, in a file of its own beside it, the
// engine our traps come from): its snmpEngineID, kept across runs, and
// snmpEngineBoots, one more on every start (RFC 3414 2.2). Senders of informs
// localise their keys to this engine ID, so it must not change from run to run.
//
// Kept in a small text file of the user's own (mode 0600):
//   engine-id 800000000588a1b2c3d4e5f60718293a
//   boots 12
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace notify {

struct EngineState {
  std::vector<std::uint8_t> engine_id;
  std::uint32_t boots = 1;
};

// A new engine ID (RFC 3411 SnmpEngineID, 13 bytes): the first bit set,
// enterprise 0, format 5 (octets), then 8 random bytes.
std::vector<std::uint8_t> new_engine_id();

// Reads the state at `path`, adds one to the boots and writes it back, under
// a lock so that two receivers never take the same boots. A missing or
// unreadable file gives a new engine ID with boots 1. When the boots reach
// 2^31-1 the engine starts anew with a new ID (RFC 3414 2.2.2: its keys must
// change). When the state cannot be written, it is used all the same for
// this run and `warning` says why it was not kept ("the OWNER's engine ID
// cannot be kept ...").
EngineState advance_engine_state(const std::string& path, std::string& warning,
                                 const std::string& owner = "receiver");

// $XDG_STATE_HOME/snmp-browser/notify-engine, else
// ~/.local/state/snmp-browser/notify-engine; empty when no home is known.
std::string default_engine_state_path();
// The same folder's file `name` (the sender's engine keeps its state beside
// the receiver's).
std::string state_file_path(const std::string& name);

}  // namespace notify
