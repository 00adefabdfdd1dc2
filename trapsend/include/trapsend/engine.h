// The SNMPv3 engine our traps come from, as the authoritative engine of its
// notifications (RFC 3414 2.2): its engine ID, kept across runs in the state
// folder beside the receiver's (notify/engine_state.h: the same file format,
// a file of its own), and its boots, one more on every start; its time counts
// from that start.
#pragma once

#include <cstdint>
#include <string>

#include "ops/session.h"

namespace trapsend {

// Takes the next boots of the engine kept at local_engine_path(). `warning`
// says why the state could not be kept, when it could not (a new engine then
// serves this run all the same).
ops::LocalEngine start_local_engine(std::string& warning);

// $XDG_STATE_HOME/snmp-browser/sender-engine, else ~/.local/state/...; empty
// when no home is known.
std::string local_engine_path();

// Our own uptime for sysUpTime.0: the hundredths of a second this process
// has run (at most 2^32-1; 0 when the system does not tell).
std::uint32_t uptime();

}  // namespace trapsend
