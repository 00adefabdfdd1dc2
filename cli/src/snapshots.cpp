/*
 * Compares two snapshot files, serves one from a local responder in place of a device, and saves
 * the bindings of a walk as a new one. Files are read with the same options, which resolve object
 * names through one store shared by the whole process. Failures are reported on standard error and
 * returned as a status, a null pointer or false.
 */
#include "cli/snapshots.h"

#include <mutex>
#include <vector>

#include "cli/names.h"
#include "present/utf.h"
#include "replay/bindings.h"
#include "cli/json_lines.h"
#include "replay/compare_view.h"
#include "snapshot/read.h"
#include "snapshot/write.h"

namespace cli {

namespace {

// The same scheme as the diff tool: 0 for no differences, 1 for some, 2 when the comparison could
// not be carried out.
constexpr int kSame = 0;
constexpr int kDifferent = 1;
constexpr int kTrouble = 2;

// The names, read once and only when a snapshot needs them.
std::shared_ptr<const mib::Store> names_for(const CommandLine& command, std::FILE* err) {
  // The first call decides for the whole process: its `command` and `err` are the ones used for
  // loading, and later calls get the same store whatever they pass.
  static std::once_flag once;
  static std::shared_ptr<const mib::Store> names;
  std::call_once(once, [&] {
    names = mib::current();
    if (names == nullptr || names->nodes().empty()) names = load_names(command, err);
  });
  return names;
}

snapshot::ReadOptions read_options(const CommandLine& command, std::FILE* err) {
  snapshot::ReadOptions options;
  // Holds `command` by reference, so the options must not outlive it. Names are loaded only once
  // the reader meets one to resolve.
  options.resolve_name = [&command, err](std::string_view name) { return names_for(command, err)->resolve(name); };
  return options;
}

void report(std::FILE* err, const std::string& message) {
  std::fprintf(err, "snmp-browser-cli: %s\n", message.c_str());
  std::fflush(err);
}

}  // namespace

int run_compare(const CommandLine& command, std::FILE* out, std::FILE* err) {
  const auto names = names_for(command, err);
  snapshot::Snapshot files[2];
  for (int k = 0; k < 2; ++k) {
    snapshot::ReadResult r = snapshot::read_file(command.compare[k], read_options(command, err));
    if (!r.snapshot) {
      report(err, r.error.text());
      return kTrouble;
    }
    // Notes do not stop the comparison; they are prefixed with the file's name to tell the two
    // inputs apart.
    for (const std::string& note : r.notes) report(err, command.compare[k] + ": " + note);
    files[k] = std::move(*r.snapshot);
  }
  snapshot::CompareOptions options;
  options.include_moving = command.all_changes;
  options.moving_syntax = replay::moving_syntax(names);
  for (const std::string& text : command.moving) {
    const auto oid = names->resolve(text);
    if (!oid) {
      report(err, "--moving: unknown OID or object name: " + text);
      return kTrouble;
    }
    options.also_moving.push_back(*oid);
  }
  const auto differences = snapshot::compare(files[0], files[1], options);
  // The whole result is built before anything is written, so a single check of the write and the
  // flush covers it. A failed write returns kTrouble, never kDifferent.
  std::string text;
  for (const auto& d : differences) text += command.json ? difference_json(*names, d) : replay::difference_line(*names, d);
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) return kTrouble;
  return differences.empty() ? kSame : kDifferent;
}

// The caller owns the responder. On failure the reason is reported, null is returned and
// `settings` is left untouched.
std::unique_ptr<replay::Responder> serve_snapshot(const CommandLine& command, run::RequestSettings& settings,
                                                  std::FILE* err) {
  snapshot::ReadResult r = snapshot::read_file(command.snapshot, read_options(command, err));
  if (!r.snapshot) {
    report(err, r.error.text());
    return nullptr;
  }
  for (const std::string& note : r.notes) report(err, command.snapshot + ": " + note);
  std::string why;
  auto responder = replay::Responder::start(std::move(*r.snapshot), why);
  if (!responder) {
    report(err, "--snapshot: " + why);
    return nullptr;
  }
  // Points the request at the responder on this machine. Port and community can be asked for only
  // now, after it has started.
  settings.address = u"127.0.0.1";
  settings.port = present::utf16_if_valid(std::to_string(responder->port())).value_or(u"");
  settings.version = u"v2c";
  settings.context.clear();
  settings.community = present::utf16_if_valid(responder->community()).value_or(u"");
  return responder;
}

// The returned function keeps a pointer to this recording, which must stay in place for as long as
// the function may be called. Each call appends copies, so the walk's order is kept.
std::function<void(std::span<const snmp::Vb>)> WalkRecording::recorder() {
  return [this](std::span<const snmp::Vb> bindings) { walk_.insert(walk_.end(), bindings.begin(), bindings.end()); };
}

// run_request calls this even when the run failed, so a walk cut short is saved with the bindings
// it got.
bool WalkRecording::save(const CommandLine& command, std::FILE* err) const {
  snapshot::Snapshot s = replay::snapshot_of(walk_);
  // Must come before the write, so that only the redacted snapshot reaches the file.
  if (command.redact) snapshot::redact(s, replay::inet_address(names_for(command, err)));
  std::string why;
  if (!snapshot::write_snmprec(command.save_snmprec, s, why)) {
    report(err, "--save-snmprec: " + why);
    return false;
  }
  return true;
}

}  // namespace cli
