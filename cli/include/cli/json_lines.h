// --json: what the command line prints as JSON Lines, one object a line, each
// with a "kind" member saying what it is. A run prints its header, a
// "binding" for each binding, its errors, warnings and reports, a walk's end,
// and at last how it finished; the other commands one object for each row,
// sample, notification, difference or translation. Values are those of the
// text output (present/json.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/terminal.h"
#include "mib/store.h"
#include "notify/log.h"
#include "ops/result_lines.h"
#include "ops/run.h"
#include "snapshot/compare.h"
#include "watch/series.h"

namespace cli {

// The events of one run as JSON Lines on standard output; with a table
// (RunShow::table) only the table's rows are printed, at the end, and the
// lines that tell of a problem go to standard error as text.
class JsonSink final : public ops::RunSink {
 public:
  JsonSink(Terminal& terminal, StopSwitch& stop, RunShow show);
  ~JsonSink() override;

  void address_invalid(std::string_view address_text) override;
  void not_sent(std::u16string_view line) override;
  void header(const ops::Header& header) override;
  void answer(const snmp::Pdu& answer) override;
  void request_failed(int status, const snmp::Pdu& answer) override;
  void walk_bindings(std::span<const snmp::Vb> bindings) override;
  void walk_end(const ops::WalkEnding& ending) override;
  ops::Flow hand_over() override;
  void finished(const ops::Outcome& outcome) override;
  // A block of lines a run of the front end's own made (run::OwnRun): a
  // binding for each binding it marks, every other line as an object of its
  // kind with its text; true once a stop is asked for.
  bool show(ops::Block& block);

  const ops::Outcome& outcome() const { return outcome_; }
  const std::u16string& ending_line() const;

 private:
  class Problems;
  void binding(const snmp::Vb& vb);
  const mib::Store* names();

  Terminal& terminal_;
  StopSwitch& stop_;
  RunShow show_;
  std::unique_ptr<Problems> problems_;
  std::string out_;
  std::string err_;
  ops::Request request_ = ops::Request::get;
  std::shared_ptr<const mib::Store> names_;
  ops::Outcome outcome_;
};

// {"kind":"sample","time":...,"oid":...,"name":...,"type":...,"value":...,
// "rate":...,"note":...} for one watched sample; a gap has "value":null and
// "gap" (its reason).
std::string sample_json(const watch::Sample& sample, const snmp::Oid& oid, const mib::Store* names);
// {"kind":"error","time":...,"text":...}: a poll that failed.
std::string poll_error_json(std::int64_t wall_ms, std::string_view reason);

// {"kind":"notification","time":...,"sender":...,"version":...,"security":
// ...,"type":"Trap"|"Inform","notification":...,"bindings":[...]}.
std::string notification_json(const notify::Entry& entry, const mib::Store* names);

// {"kind":"difference","change":"removed"|"added"|"changed","oid":...,
// "name":...,"first":{...},"second":{...}}.
std::string difference_json(const mib::Store& names, const snapshot::Difference& difference);

// {"kind":"translation","text":...,"oid":...,"name":...}.
std::string translation_json(const mib::Store& names, std::string_view text, const mib::Arcs& oid);
// {"kind":"error","text":...}.
std::string error_json(std::string_view text);

}  // namespace cli
