/*
 * Turns a run's events, samples, notifications, snapshot differences and translations into JSON
 * objects, one to a line, each opened with its kind and closed with a newline. JsonSink gathers a
 * run's objects in out_ and its plain error text in err_, and hand_over and finished move both to
 * the terminal as one block. The wording of errors, warnings and limits is left to Problems, which
 * appends to the same two strings. With show_.table set, walked bindings go to the table instead
 * and problems become plain text in err_. The free functions at the end each return one complete
 * line.
 */
#include "cli/json_lines.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "notify/format.h"
#include "ops/v3/usm_setup.h"
#include "present/json.h"
#include "present/text.h"
#include "present/utf.h"
#include "replay/bindings.h"
#include "watch/format.h"

namespace cli {
namespace {

// Leaves the object open with kind as its first member, so that what follows can begin with a
// comma. kind goes in unescaped and must need no escaping.
void open_object(std::string& out, std::string_view kind) {
  out += "{\"kind\":\"";
  out += kind;
  out.push_back('"');
}

// Must be followed by exactly one value. The name is not escaped either.
void member(std::string& out, std::string_view name) {
  out += ",\"";
  out += name;
  out += "\":";
}

void text_member(std::string& out, std::string_view name, std::string_view text) {
  member(out, name);
  present::append_json_string(out, text);
}

void number_member(std::string& out, std::string_view name, std::int64_t n) {
  member(out, name);
  out += std::to_string(n);
}

void close_object(std::string& out) { out += "}\n"; }

std::string_view request_name(ops::Request r) {
  switch (r) {
    case ops::Request::get: return "Get";
    case ops::Request::get_next: return "GetNext";
    case ops::Request::get_bulk: return "GetBulk";
    case ops::Request::walk: return "Walk";
    case ops::Request::set: return "Set";
  }
  return "Get";
}

std::string_view version_name(snmp::snmp_version v) {
  return v == snmp::version1 ? "v1" : v == snmp::version2c ? "v2c" : "v3";
}

std::string_view level_name(std::int32_t level) {
  return level == 3 ? "authPriv" : level == 2 ? "authNoPriv" : "noAuthNoPriv";
}

std::string_view outcome_name(ops::RunOutcome o) {
  switch (o) {
    case ops::RunOutcome::answered: return "answered";
    case ops::RunOutcome::stopped: return "stopped";
    case ops::RunOutcome::unresolved: return "unresolved";
    // Shares the return below with a value that no case names.
    case ops::RunOutcome::failed: break;
  }
  return "failed";
}

std::string_view line_kind_name(ops::LineKind kind) {
  switch (kind) {
    case ops::LineKind::warning: return "warning";
    case ops::LineKind::report: return "report";
    case ops::LineKind::limit: return "limit";
    case ops::LineKind::error: return "error";
    case ops::LineKind::header: return "header";
    case ops::LineKind::result: return "result";
    case ops::LineKind::end: return "end";
    case ops::LineKind::binding: return "binding";
    default: return "text";
  }
}

// A number JSON can carry: a rate to the digits the text shows, as a number.
void rate_member(std::string& out, double rate) {
  member(out, "rate");
  // JSON has no literal for NaN or infinity, so both become null.
  if (!std::isfinite(rate)) {
    out += "null";
    return;
  }
  out += watch::format_rate(rate);
}

}  // namespace

// The lines of the run that are no binding's, header's or end's, as the
// result lines word them: errors, warnings, reports, a table's limit.
class JsonSink::Problems final : public ops::LineWriter {
 public:
  Problems(std::string& out, std::string& err, bool as_text) : LineWriter(false), out_(out), err_(err), as_text_(as_text) {}

  using LineWriter::add_line;
  // Holds for the next delivered block only: deliver puts it in that block's error objects and
  // then resets it. Zero means there is no status to show.
  void status(int status) { status_ = status; }
  const std::u16string& ending() const { return ending_; }

 private:
  // Writes nothing to the terminal itself: the text stays in the sink's strings until the sink
  // hands them over.
  bool deliver(ops::Block& block) override {
    lines_.clear();
    ops::split_lines(block, lines_);
    for (const ops::Line& line : lines_) {
      // The sink writes its own objects for the header, the bindings and a walk's natural end, so
      // their text forms are dropped here; otherwise they would appear twice.
      if (line.kind == ops::LineKind::header || line.kind == ops::LineKind::binding ||
          line.kind == ops::LineKind::result || line.kind == ops::LineKind::end || line.binding == ops::kContinues)
        continue;
      // The last line to pass the filter wins, and it is kept even when table mode prints nothing
      // for it.
      ending_ = line.text;
      const std::string text = present::utf8_lone_surrogates_replaced(line.text);
      if (as_text_) {
        if (ops::is_problem(line.kind)) err_ += text + '\n';
        continue;
      }
      open_object(out_, line_kind_name(line.kind));
      if (line.kind == ops::LineKind::error && status_ != 0) number_member(out_, "status", status_);
      text_member(out_, "text", text);
      close_object(out_);
    }
    status_ = 0;
    return false;
  }

  // These refer to the sink's own out_ and err_, so problem objects and binding objects keep the
  // order in which they were appended.
  std::string& out_;
  std::string& err_;
  const bool as_text_;
  int status_ = 0;
  std::vector<ops::Line> lines_;
  std::u16string ending_;
};

// The parameter show has been moved from by the time problems_ is built, so its initializer reads
// the member show_. That member must stay declared before problems_.
JsonSink::JsonSink(Terminal& terminal, StopSwitch& stop, RunShow show)
    : terminal_(terminal),
      stop_(stop),
      show_(std::move(show)),
      problems_(std::make_unique<Problems>(out_, err_, show_.table != nullptr)) {}

// Defined here because deleting a Problems needs its complete type, which only this file has.
JsonSink::~JsonSink() = default;

const std::u16string& JsonSink::ending_line() const { return problems_->ending(); }

// Fetches the names at the first binding that needs them, waiting if they are still being read,
// and keeps them for later calls. Returns null when no names were asked for.
const mib::Store* JsonSink::names() {
  if (!names_ && show_.names.valid()) names_ = show_.names.get();
  return names_.get();
}

void JsonSink::binding(const snmp::Vb& vb) {
  if (show_.table) return;
  open_object(out_, "binding");
  present::append_json_binding_members(out_, vb, names());
  close_object(out_);
}

bool JsonSink::show(ops::Block& block) {
  std::vector<ops::Line> lines;
  ops::split_lines(block, lines);
  for (const ops::Line& line : lines) {
    // A line that points into the block's bindings is written from the binding itself, as members
    // rather than as text. Lines marked kContinues add no object, so a binding shown over several
    // lines still gives one.
    if (line.binding >= 0 && static_cast<std::size_t>(line.binding) < block.bindings.size()) {
      binding(block.bindings[static_cast<std::size_t>(line.binding)]);
    } else if (line.binding != ops::kContinues) {
      open_object(out_, line_kind_name(line.kind));
      text_member(out_, "text", present::utf8_lone_surrogates_replaced(line.text));
      close_object(out_);
    }
  }
  return hand_over() == ops::Flow::stop;
}

void JsonSink::address_invalid(std::string_view address_text) { problems_->address_invalid(address_text); }

void JsonSink::not_sent(std::u16string_view line) { problems_->not_sent(line); }

void JsonSink::header(const ops::Header& h) {
  (void)problems_->hand_over();  // what came before, first
  problems_->header(h);
  (void)problems_->hand_over();  // the header's lines are this object's
  // answer() chooses by this value, so the header has to come before the first answer. It is set
  // ahead of the table check because answers are sorted the same way in table mode.
  request_ = h.request;
  if (show_.table) return;
  open_object(out_, "header");
  text_member(out_, "request", request_name(h.request));
  text_member(out_, "version", version_name(h.version));
  text_member(out_, "address", h.address);
  number_member(out_, "timeout_ms", h.timeout_ms);
  number_member(out_, "retries", h.retries);
  // Only the user name and the level are taken from the USM data; neither pass phrases nor a
  // community go into the header object.
  if (h.version == snmp::version3 && h.usm != nullptr) {
    text_member(out_, "user", h.usm->user_name.get_printable());
    text_member(out_, "security_level", level_name(h.usm->security_level));
  }
  close_object(out_);
}

void JsonSink::answer(const snmp::Pdu& answer) {
  const bool report = answer.get_type() == snmp::sNMP_PDU_REPORT;
  // An empty GetNext answer has no front() to read below, and a report is no confirmation of a
  // Set, so Problems words both.
  if ((request_ == ops::Request::get_next && answer.vbs().empty()) || (request_ == ops::Request::set && report)) {
    problems_->answer(answer);
    return;
  }
  if (request_ == ops::Request::get_next) {
    binding(answer.vbs().front());
    return;
  }
  for (const snmp::Vb& vb : answer.vbs()) binding(vb);
}

// The status is set first, so that it is in place whenever the error line gets delivered.
void JsonSink::request_failed(int status, const snmp::Pdu& answer) {
  problems_->status(status);
  problems_->request_failed(status, answer);
}

void JsonSink::walk_bindings(std::span<const snmp::Vb> bindings) {
  // The recorder sees the bindings in both modes, before the table or the JSON takes them.
  if (show_.record) show_.record(bindings);
  if (show_.table) {
    show_.table->add(bindings);
    return;
  }
  for (const snmp::Vb& vb : bindings) binding(vb);
}

void JsonSink::walk_end(const ops::WalkEnding& e) {
  // Only these two ends count as complete and get an end object. Other ends are worded by
  // Problems, and only a failed one carries a status.
  if (e.end == ops::WalkEnd::end_of_view || e.end == ops::WalkEnd::end_of_subtree) {
    if (show_.table) return;
    open_object(out_, "end");
    text_member(out_, "reached", e.end == ops::WalkEnd::end_of_view ? "endOfMibView" : "endOfSubtree");
    number_member(out_, "requests", e.requests);
    number_member(out_, "objects", e.objects);
    close_object(out_);
    return;
  }
  if (e.end == ops::WalkEnd::failed) problems_->status(e.status);
  problems_->walk_end(e);
}

// Collects the pending problem lines, sends what has gathered as one block and tells the caller
// whether to go on. The table's limit line is added before the problems are handed over, so that
// it leaves in this block and not the next.
ops::Flow JsonSink::hand_over() {
  ops::Flow flow = ops::Flow::more;
  if (show_.table) {
    // A table that can take no more says why after the answer's lines.
    if (std::u16string limit = show_.table->take_limit_line(); !limit.empty())
      problems_->add_line(ops::LineKind::limit, limit + u"\n");
  }
  (void)problems_->hand_over();
  if (!out_.empty() || !err_.empty()) {
    BlockText text{std::move(out_), std::move(err_)};
    // A moved-from string has unspecified contents, so both are cleared before they are used
    // again.
    out_.clear();
    err_.clear();
    // A failed write raises the switch, and the check below then answers stop from this same call.
    if (!terminal_.write_block([text = std::move(text)]() mutable { return std::move(text); })) stop_.raise();
  }
  if (stop_.raised()) flow = ops::Flow::stop;
  // With a table, the table has the last word on whether the walk goes on.
  return show_.table ? show_.table->after_hand_over(flow) : flow;
}

// Writes the last block directly: the run is over, so a failed write has nothing left to stop. In
// table mode no finished object is written, and the result is only kept in outcome_.
void JsonSink::finished(const ops::Outcome& outcome) {
  outcome_ = outcome;
  std::string reason = present::utf8_lone_surrogates_replaced(outcome.reason);
  if (show_.table) {
    // The rows follow at the end; the reason goes where a table's errors go.
    if (!reason.empty()) err_ += "snmp-browser-cli: " + reason + '\n';
  } else {
    open_object(out_, "finished");
    text_member(out_, "result", outcome_name(outcome.result));
    if (!reason.empty()) text_member(out_, "reason", reason);
    close_object(out_);
  }
  BlockText text{std::move(out_), std::move(err_)};
  out_.clear();
  err_.clear();
  (void)terminal_.write_block([text = std::move(text)]() mutable { return std::move(text); });
}

std::string sample_json(const watch::Sample& s, const snmp::Oid& oid, const mib::Store* names) {
  std::string out;
  open_object(out, "sample");
  text_member(out, "time", watch::format_time_zoned(s.wall_ms));
  text_member(out, "oid", oid.get_printable());
  if (names != nullptr && oid.len() > 0) {
    const mib::Lookup known = names->lookup(oid.arcs());
    if (known.node != nullptr) text_member(out, "name", names->format(oid.arcs(), known));
  }
  member(out, "value");
  // A gap has a null value and says why in its own member, so a reader never takes it for a zero.
  if (s.kind == watch::ValueKind::none) {
    out += "null";
    text_member(out, "gap", s.text);
  } else if (watch::is_number(s.kind)) {
    // The double holds a 32-bit INTEGER exactly, but not every 64-bit counter: 9007199254740993
    // would come out as 9007199254740992. Unsigned kinds are therefore printed from s.number.
    const double n = watch::number_value(s.kind, s.number);
    // An INTEGER with its sign; every other number kind is unsigned.
    out += s.kind == watch::ValueKind::integer ? std::to_string(static_cast<std::int64_t>(n)) : std::to_string(s.number);
  } else {
    present::append_json_string(out, s.text);
  }
  // A counter has a rate member in any case, null when the sample has none; other kinds have no
  // such member.
  if (watch::is_counter(s.kind)) {
    if (s.rate) {
      rate_member(out, *s.rate);
    } else {
      member(out, "rate");
      out += "null";
    }
  }
  if (s.note != watch::Note::none && s.note != watch::Note::gap) text_member(out, "note", watch::note_text(s.note));
  close_object(out);
  return out;
}

// Shares the kind "error" with error_json, but adds the time of the poll.
std::string poll_error_json(std::int64_t wall_ms, std::string_view reason) {
  std::string out;
  open_object(out, "error");
  text_member(out, "time", watch::format_time_zoned(wall_ms));
  text_member(out, "text", reason);
  close_object(out);
  return out;
}

std::string notification_json(const notify::Entry& e, const mib::Store* names) {
  const snmp::Notification& n = e.notification;
  std::string out;
  open_object(out, "notification");
  text_member(out, "time", notify::time_text(e.time));
  text_member(out, "sender", notify::sender_text(e));
  // These are the numbers of the SNMP message itself, where v1 is 0, v2c is 1 and v3 is 3.
  text_member(out, "version", n.version == 0 ? "v1" : n.version == 1 ? "v2c" : "v3");
  text_member(out, "security", notify::security_text(n));
  if (n.version == 3) {
    text_member(out, "user", n.user);
    text_member(out, "security_level", level_name(n.security_level));
  } else {
    text_member(out, "community", n.community);  // masked, as everywhere
  }
  text_member(out, "type", notify::kind_text(n));
  member(out, "notification");
  // Without a valid OID the notification member is still written, as null, and no name is looked
  // up.
  if (n.trap_oid.valid()) {
    present::append_json_string(out, n.trap_oid.get_printable());
    if (names != nullptr) {
      const mib::Lookup known = names->lookup(n.trap_oid.arcs());
      if (known.node != nullptr) text_member(out, "notification_name", names->format(n.trap_oid.arcs(), known));
    }
  } else {
    out += "null";
  }
  member(out, "bindings");
  out.push_back('[');
  for (std::size_t i = 0; i < n.vbs.size(); ++i) {
    if (i != 0) out.push_back(',');
    out.push_back('{');
    // The members arrive with a leading comma, as they follow a kind elsewhere; right after a
    // brace it would break the JSON. If out is 200 bytes long once the brace is in, the comma
    // lands at index 200 and is erased there.
    const std::size_t first = out.size();
    present::append_json_binding_members(out, n.vbs[i], names);
    out.erase(first, 1);  // the first member's comma
    out.push_back('}');
  }
  out.push_back(']');
  close_object(out);
  return out;
}

std::string difference_json(const mib::Store& names, const snapshot::Difference& d) {
  using Kind = snapshot::Difference::Kind;
  std::string out;
  open_object(out, "difference");
  text_member(out, "change", d.kind == Kind::kOnlyFirst ? "removed" : d.kind == Kind::kOnlySecond ? "added" : "changed");
  text_member(out, "oid", snapshot::dotted(d.oid));
  const mib::Lookup known = names.lookup(d.oid);
  if (known.node != nullptr) text_member(out, "name", names.format(d.oid, known));
  // An added object has no first value and a removed one no second, so that member is left out; a
  // changed object carries both.
  if (d.kind != Kind::kOnlySecond) {
    member(out, "first");
    present::append_json_value_object(out, replay::to_vb(d.first));
  }
  if (d.kind != Kind::kOnlyFirst) {
    member(out, "second");
    present::append_json_value_object(out, replay::to_vb(d.second));
  }
  // Written only when true; a missing member means false.
  if (d.moving) out += ",\"moving\":true";
  close_object(out);
  return out;
}

std::string translation_json(const mib::Store& names, std::string_view text, const mib::Arcs& oid) {
  std::string out;
  open_object(out, "translation");
  text_member(out, "text", text);
  text_member(out, "oid", mib::dotted(oid));
  const mib::Lookup known = names.lookup(oid);
  // An OID the store has no node for still gives a line, just without a name.
  if (known.node != nullptr) text_member(out, "name", names.format(oid, known));
  close_object(out);
  return out;
}

std::string error_json(std::string_view text) {
  std::string out;
  open_object(out, "error");
  text_member(out, "text", text);
  close_object(out);
  return out;
}

}  // namespace cli
