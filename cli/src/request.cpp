#include "cli/request.h"

#include <cstring>
#include <exception>

#include "cli/json_lines.h"
#include "cli/snapshots.h"
#include "mib/index.h"
#include "ops/run.h"
#include "present/utf.h"

namespace cli {
namespace {

constexpr int kWriteFailed = 1;
constexpr int kRefused = 2;
constexpr int kNoAnswer = 3;

}  // namespace

int run_request(const CommandLine& command, Request request, StopSwitch& stop, std::FILE* out, std::FILE* err) {
  run::RequestSettings& s = request.settings;
  if (request.table) {
    // A table is always walked, from the node asked for.
    s.oid = present::utf16_invalid_bytes_replaced(mib::dotted(request.table->start));
    s.request_type = u"Walk";
  }
  if (request.set_bindings && !request.set_bindings->empty()) {
    s.oid = present::utf16_invalid_bytes_replaced(request.set_bindings->front().get_printable_oid());
  }
  if (request.notification) {
    // Its own device, or the command line's; validated as a run of its type.
    if (request.notification->settings) s = std::move(*request.notification->settings);
    s.oid.clear();
    s.request_type = request.notification->request_type;
  }
  run::derive_community(s);
  // Refused as the window refuses a Start: each reason on a line of its own.
  const bool accepted = run::validate(s, [err](const std::u16string& message) {
    const std::string line = present::utf8_lone_surrogates_replaced(message) + '\n';
    std::fwrite(line.data(), 1, line.size(), err);
    std::fflush(err);
  });
  if (!accepted) return kRefused;
  std::optional<ops::RunDescription> description =
      request.notification ? ops::RunDescription{} : run::describe(s, command.subtree && !request.table);
  if (!description) return kRefused;  // the options take no other request type
  run::set_walk_speed(description->walk, command.max_repetitions, command.fast && !request.table, request.subtrees);
  if (request.table) description->walk.within = request.table->prefix;
  if (request.set_bindings) description->bindings = std::move(*request.set_bindings);

  Terminal terminal(out, err);
  terminal.hold_quick_blocks(true);
  RunShow show;
  if (request.names.valid()) {
    // Making the lines in names form costs more than writing them: apart.
    show.names = request.names;
    show.form.units = command.units;
    terminal.write_apart(true);
  }
  if (request.table) show.table = std::make_shared<table::TableWalk>(std::move(*request.table));
  WalkRecording recording;
  if (!command.save_snmprec.empty()) show.record = recording.recorder();
  description->cancel = stop.cancel();
  description->idle = [&terminal] { terminal.idle(); };

  // The run, told to the sink of the output asked for.
  ops::RunOutcome outcome = ops::RunOutcome::failed;
  std::u16string ending;
  const auto run_with = [&](auto& sink) {
    try {
      if (request.notification) {
        // A run of its own: its blocks of lines, then how it ended.
        sink.finished(request.notification->work(run::device_of(s), stop.cancel(),
                                                 [&sink](ops::Block block) { return sink.show(block); }));
      } else {
        ops::run(*description, sink);
      }
      outcome = sink.outcome().result;
    } catch (const std::exception& e) {
      terminal.error_line(std::string("The run ended with an internal error: ") + e.what());
    }
    ending = sink.ending_line();
  };
  if (command.json) {
    JsonSink sink(terminal, stop, show);
    run_with(sink);
  } else {
    TextSink sink(terminal, stop, show);
    run_with(sink);
  }
  terminal.drain();
  if (show.table) {
    try {
      const table::Table walked = show.table->finish(outcome, ending);
      terminal.print(command.json  ? table::table_json(walked)
                     : command.csv ? table::table_csv(walked)
                                   : table::table_text(walked));
      // Its reason went to standard error with the walk's lines.
      if (!walked.unfinished.empty()) terminal.error_line("snmp-browser-cli: --table: " + walked.unfinished);
    } catch (const std::exception& e) {
      terminal.error_line(std::string("The table could not be built: ") + e.what());
      outcome = ops::RunOutcome::failed;
    }
  }
  if (!terminal.output_ok()) {
    terminal.error_line(std::string("snmp-browser-cli: the output could not be written: ") +
                        std::strerror(terminal.output_error()));
    return kWriteFailed;
  }
  if (!command.save_snmprec.empty() && !recording.save(command, err)) return kWriteFailed;
  // A device's name with no address sent nothing: refused.
  if (outcome == ops::RunOutcome::unresolved) return kRefused;
  return stop.raised() || outcome != ops::RunOutcome::failed ? 0 : kNoAnswer;
}

}  // namespace cli
