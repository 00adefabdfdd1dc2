// Reading a snapshot from a file: snmpsim's .snmprec (its variation modules
// read as the value they start from), net-snmp's walk output taken with -On
// (also with -Oe, -Ot, -Ox, -Ob or -OU, as snmpsim's own -ObentU walks),
// SimpleAgentPro's sapwalk, or the result lines the browser saves. The format
// is found from the file's first line that says something.
//
// Every file is outside input: lengths are bounded, no count is trusted, and
// anything malformed ends the reading with an error that names the file and
// the line, never with a crash.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "snapshot/snapshot.h"

namespace snapshot {

enum class Format { kSnmprec, kNetSnmpWalk, kResultLines, kSapWalk };

// The largest file read (a walk of a large device is a few tens of MiB), the
// longest line, and the most bindings one file may hold.
inline constexpr std::uint64_t kMaxFileBytes = 256ull << 20;
inline constexpr std::size_t kMaxLineBytes = 1u << 20;
inline constexpr std::size_t kMaxBindings = 4u << 20;

struct ReadError {
  std::string file;
  std::size_t line = 0;  // 0 when the error is about the file as a whole
  std::string message;
  // "FILE:LINE: message", or "FILE: message" for line 0.
  std::string text() const;
};

struct ReadOptions {
  // Result lines saved with names ("Oid = SNMPv2-MIB::sysName.0  Value = ...")
  // need the names' numbers; without a resolver such a line is an error.
  std::function<std::optional<Oid>(std::string_view name)> resolve_name;
};

struct ReadResult {
  std::optional<Snapshot> snapshot;  // set on success
  Format format = Format::kSnmprec;
  ReadError error;  // set on failure
  // What a file read holds that the snapshot leaves out, one sentence each
  // (objects whose values snmpsim makes only when asked).
  std::vector<std::string> notes;
};

// Reads `path`; errors name the file by that path.
ReadResult read_file(const std::string& path, const ReadOptions& options = {});
// Reads text that came from a file called `name`.
ReadResult read_text(std::string_view text, const std::string& name, const ReadOptions& options = {});

}  // namespace snapshot
