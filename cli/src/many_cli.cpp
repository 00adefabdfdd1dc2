/*
 * Asks several devices the same Get, GetNext, GetBulk or Walk and prints what comes back under
 * each device's label. is_many_devices() decides from the arguments whether a command line belongs
 * here, and run_many() carries it out. Both take the arguments apart with split(). run_many() then
 * has the options checked by the one-device parser, turns the OIDs into numbers and settles each
 * device's own settings, all before fleet::ask_all() is called. Answers come back through a
 * Printer, whose output goes through one mutex; the outcomes it gathers feed the closing summary
 * and the exit status.
 */
#include "cli/many_cli.h"

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "cli/devices_cli.h"
#include "cli/interrupts.h"
#include "cli/names.h"
#include "present/json.h"
#include "present/text.h"
#include "present/utf.h"
#include "fleet/ask.h"
#include "mib/load.h"
#include "mib/store.h"
#include "run/settings.h"
#include "snmp/device_address.h"
#include "table/table.h"

namespace cli {
namespace {

constexpr int kRefused = 2;
constexpr int kNoAnswer = 3;
constexpr int kUsage = 64;

// The options of a run that take a value, as the one-device parser has them.
bool takes_value(std::string_view name) {
  // split() relies on this list to know where a value ends. An option that takes a value but is
  // missing here would be passed on alone, and its value would be counted among the addresses and
  // OIDs.
  static const char* const kValued[] = {
      "--port",          "--snmp-version",     "--request",          "--timeout",   "--context",
      "--auth-protocol", "--user",             "--priv-protocol",    "--community-file",
      "--auth-password-file", "--priv-password-file", "--device", "--credentials", "--mib-dir",
      "--mib-file",      "--save-snmprec",     "--snapshot",         "--watch",     "--count",
      "--moving",        "--translate",        "--listen-port",      "--listen-address", "--trap-users",
      "--trap-communities", "--devices",       "--at-once"};
  return std::any_of(std::begin(kValued), std::end(kValued), [&](const char* v) { return name == v; });
}

// A word that reads as an OID: dotted numbers of more than four parts (or
// with a leading dot), or a name the built-in MIBs know.
bool reads_as_oid(const std::string& word) {
  // An empty word is no OID, so address_count() counts it as an address.
  if (word.empty()) return false;
  if (word.front() == '.') return true;
  if (word.find_first_not_of("0123456789.") == std::string::npos) return std::count(word.begin(), word.end(), '.') > 3;
  // A bare word that the built-in MIBs resolve is taken as an OID even if a host has the same
  // name.
  return word.find("::") != std::string::npos || mib::builtin()->resolve(word).has_value();
}

// The arguments sorted by split(). When error is set, sorting stopped at that argument and the
// other fields hold only what came before it.
struct Split {
  std::vector<std::string> options;  // every argument but the positional ones and ours
  std::vector<std::string> positional;
  std::string group;
  int at_once = fleet::kDefaultAtOnce;
  bool at_once_given = false;
  bool json = false;
  std::string error;
};

// Goes through the arguments once, left to right. --json, --devices and --at-once are kept out of
// options because the one-device parser is not to see them here; the rest is passed on for that
// parser to judge, unknown options included.
Split split(const std::vector<std::string>& args) {
  Split s;
  bool done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty argument are positional, as is everything after "--", even words
    // that start with a dash.
    if (done || a.size() < 2 || a[0] != '-') {
      s.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      done = true;
      continue;
    }
    if (a == "--json") {
      s.json = true;
      continue;
    }
    const auto eq = a.find('=');
    const std::string name = a.substr(0, eq);
    if (!takes_value(name)) {
      s.options.push_back(a);
      continue;
    }
    std::string value;
    if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is the value whatever it looks like, even with a leading dash. Moving i
      // on keeps it from being sorted a second time.
      value = args[++i];
    } else {
      s.error = name + " needs a value";
      return s;
    }
    if (name == "--devices") {
      if (value.empty() || !s.group.empty()) {
        s.error = value.empty() ? "--devices needs a group" : "--devices is given twice";
        return s;
      }
      s.group = value;
    } else if (name == "--at-once") {
      int n = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // The number has to fill the whole value: "8x" stops before the end, an empty value or an
      // overflow sets ec, and each of them is refused just as 0 is.
      if (ec != std::errc() || end != value.data() + value.size() || n < 1 || n > fleet::kMostAtOnce) {
        s.error = "--at-once: 1 to " + std::to_string(fleet::kMostAtOnce) + " devices";
        return s;
      }
      s.at_once = n;
      s.at_once_given = true;
    } else {
      // "--port=161" and "--port 161" both leave here as the two words "--port" and "161", so
      // later code can look for a name and find its value in the next element.
      s.options.push_back(name);
      s.options.push_back(value);
    }
  }
  return s;
}

// The addresses before the first OID.
std::size_t address_count(const std::vector<std::string>& positional) {
  // Only the first OID is looked for. The words after it all count as OIDs, even one that looks
  // like an address.
  std::size_t n = 0;
  while (n < positional.size() && !reads_as_oid(positional[n])) ++n;
  return n;
}

// The JSON form of one binding of a device's answer: the device, then the
// binding's members as the one-device --json prints them.
std::string json_binding(const std::string& device, const snmp::Vb& vb) {
  std::string out = "{\"device\":";
  present::append_json_string(out, device);
  present::append_json_binding_members(out, vb, nullptr);
  return out + "}\n";
}

// Stands in for the bindings of a device that gave no answer, so that a reader of the JSON lines
// still finds one object for it.
std::string json_failure(const std::string& device, const std::string& error) {
  std::string out = "{\"device\":";
  present::append_json_string(out, device);
  out += ",\"error\":";
  present::append_json_string(out, error);
  return out + "}\n";
}

// Turns the callbacks of the runs into output. mu_ guards the streams, ok_ and outcomes_. errors_
// and tables_ have one slot for each member, made in the constructor and never resized afterwards,
// so a run can use its own slot without the lock.
class Printer final : public fleet::AskSink {
 public:
  Printer(const std::vector<fleet::Member>& members, bool json, std::optional<table::TableShape> shape, bool csv,
          std::FILE* out, std::FILE* err, std::shared_ptr<snmp::Cancel> cancel)
      : members_(members), json_(json), csv_(csv), out_(out), err_(err), cancel_(std::move(cancel)),
        errors_(members.size()) {
    if (shape) {
      // A filled tables_ is also the sign of table mode that the other methods test.
      for (std::size_t i = 0; i < members.size(); ++i) tables_.emplace_back(std::make_unique<table::TableBuilder>(*shape));
    }
  }

  // Sorts a block's lines by mode. In plain mode results and problems both go to out_ in their
  // order. In table mode only the problems are printed, to err_, so that they do not mix with the
  // table. In JSON mode nothing is printed here.
  void lines(std::size_t m, const ops::Block& block) override {
    std::vector<ops::Line> lines;
    ops::split_lines(block, lines);
    std::string text;
    std::string problems;
    for (const ops::Line& line : lines) {
      const std::string one = members_[m].label + ": " + present::utf8_lone_surrogates_replaced(line.text) + "\n";
      // Kept before the JSON test below, because finished() puts the text into the failure object.
      // A later problem line replaces an earlier one.
      if (ops::is_problem(line.kind)) errors_[m] = present::utf8_lone_surrogates_replaced(line.text);
      if (json_) continue;
      (tables_.empty() || !ops::is_problem(line.kind) ? text : problems) += one;
    }
    // A table's lines come at its end; a walk's result lines are not printed then.
    if (!tables_.empty()) text.clear();
    write(out_, text);
    write(err_, problems);
  }
  // Only JSON needs the PDU itself. A response with an error status gives no bindings; finished()
  // reports the failure if the outcome is one.
  void answer(std::size_t m, const snmp::Pdu& pdu) override {
    if (!json_) return;
    std::string text;
    if (pdu.get_type() == snmp::sNMP_PDU_RESPONSE && pdu.get_error_status() == 0) {
      for (const snmp::Vb& vb : pdu.vbs()) text += json_binding(members_[m].label, vb);
    }
    write(out_, text);
  }
  // In table mode the bindings are only collected, since the rows can be laid out once the walk is
  // over; finished() prints them.
  void walk_bindings(std::size_t m, std::span<const snmp::Vb> bindings) override {
    if (!tables_.empty()) {
      (void)tables_[m]->add(bindings);
      return;
    }
    if (!json_) return;
    std::string text;
    for (const snmp::Vb& vb : bindings) text += json_binding(members_[m].label, vb);
    write(out_, text);
  }
  // Prints what had to wait for the end of a run: the device's table, or its JSON failure object.
  // The text goes out in one write(), so another device's lines cannot land in the middle of a
  // table.
  void finished(std::size_t m, const ops::Outcome& outcome) override {
    std::string text;
    if (!tables_.empty()) {
      const table::Table t = tables_[m]->table();
      const std::string whole = csv_ ? table::table_csv(t) : table::table_text(t);
      std::size_t from = 0;
      // Puts the label before every line of the table, the heading line included: "sw1: " for text
      // and "sw1," for CSV, where it becomes the first column. stop lies just past the newline, so
      // each piece keeps its own.
      while (from < whole.size()) {
        const std::size_t end = whole.find('\n', from);
        const std::size_t stop = end == std::string::npos ? whole.size() : end + 1;
        text += members_[m].label + (csv_ ? "," : ": ") + whole.substr(from, stop - from);
        from = stop;
      }
      if (!text.empty() && text.back() != '\n') text += '\n';
    }
    // A stopped run is no failure and gets no error object.
    if (json_ && outcome.result != ops::RunOutcome::answered && outcome.result != ops::RunOutcome::stopped) {
      text += json_failure(members_[m].label, errors_[m].empty() ? "no answer" : errors_[m]);
    }
    write(out_, text);
    // Taken only after write() has returned: write() locks the same mutex, and std::mutex cannot
    // be locked twice by one thread.
    const std::lock_guard lock(mu_);
    outcomes_[m] = outcome.result;
  }

  // Read without the lock; run_many() asks for it only after ask_all() has returned.
  bool ok() const { return ok_; }
  std::map<std::size_t, ops::RunOutcome> outcomes() const {
    const std::lock_guard lock(mu_);
    return outcomes_;
  }

 private:
  // The single way to both streams. One call's text is written whole under the lock. The first
  // failure is remembered: later text is dropped, and the cancel is triggered so that the devices
  // are not asked for answers nobody can read.
  void write(std::FILE* to, const std::string& text) {
    if (text.empty()) return;
    const std::lock_guard lock(mu_);
    if (!ok_) return;
    // run_many() ignores SIGPIPE, so a reader that closed the pipe shows up here as a failed write
    // or flush instead of ending the process. Flushing each time brings that to light early.
    ok_ = std::fwrite(text.data(), 1, text.size(), to) == text.size() && std::fflush(to) == 0;
    if (!ok_ && cancel_) cancel_->trigger();
  }

  // A reference, so the members must outlive the Printer and must not change while it is in use.
  const std::vector<fleet::Member>& members_;
  const bool json_;
  const bool csv_;
  std::FILE* out_;
  std::FILE* err_;
  std::shared_ptr<snmp::Cancel> cancel_;
  std::vector<std::string> errors_;  // each member's own, written by its run alone
  std::vector<std::unique_ptr<table::TableBuilder>> tables_;
  mutable std::mutex mu_;
  bool ok_ = true;
  // Keyed by member index, so the summary names devices in the order they were given. A member for
  // which finished() was not called has no entry.
  std::map<std::size_t, ops::RunOutcome> outcomes_;
};

// An empty type means Walk, the default here. Any other word, "Set" among them, gives nullopt,
// which run_many() turns into a usage error.
std::optional<ops::Request> request_of(const std::u16string& type) {
  if (type == u"Get") return ops::Request::get;
  if (type == u"GetNext") return ops::Request::get_next;
  if (type == u"GetBulk") return ops::Request::get_bulk;
  if (type == u"Walk" || type.empty()) return ops::Request::walk;
  return std::nullopt;
}

int usage(std::FILE* err, const std::string& why) {
  std::fprintf(err, "snmp-browser-cli: %s\n\n", why.c_str());
  std::fwrite(usage_text().data(), 1, usage_text().size(), err);
  return kUsage;
}

}  // namespace

// Chooses between this path and the one-device one without printing anything. A false answer
// leaves the arguments, and the report of any mistake in them, to the one-device code.
bool is_many_devices(const std::vector<std::string>& args) {
  const Split s = split(args);
  // Tested before the error: once a group or a valid --at-once has been seen, a later mistake such
  // as a second --devices still comes to run_many(), which reports it.
  if (!s.group.empty() || s.at_once_given) return true;
  if (!s.error.empty() || s.positional.size() < 2) return false;
  // Several ADDRESS arguments start with two IP addresses (names may follow):
  // anything else is one device's ADDRESS and OID, as always.
  for (std::size_t i = 0; i < 2; ++i) {
    const snmp::ParsedAddress parsed = snmp::parse_device_address(s.positional[i]);
    if (!parsed.address || parsed.address->kind != snmp::DeviceAddress::Kind::ip) return false;
  }
  // What takes more than one word after ADDRESS is no question to many devices.
  for (std::size_t i = 0; i < s.options.size(); ++i) {
    const std::string& o = s.options[i];
    const bool set = (o == "--request" && i + 1 < s.options.size() && s.options[i + 1] == "Set") || o == "--request=Set";
    if (set || o == "--watch" || o.starts_with("--watch=") || o == "--translate" || o.starts_with("--translate=") ||
        o == "--compare" || o == "--listen" || o == "--snapshot" || o.starts_with("--snapshot="))
      return false;
  }
  return true;
}

// Returns 0 when no device failed or was left out, or when the user interrupted; 1 when the output
// could not be written; kRefused for an unusable group, MIB source or OID; kNoAnswer when a device
// did not answer; kUsage for a wrong command line. A non-zero status of apply_saved_settings() is
// returned as it is.
int run_many(const std::vector<std::string>& args, const EnvLookup& env, std::FILE* in, std::FILE* out,
             std::FILE* err) {
  Split s = split(args);
  if (!s.error.empty()) return usage(err, s.error);
  // With a group the devices come from its name, so every positional argument is an OID.
  const std::size_t addresses = s.group.empty() ? address_count(s.positional) : 0;
  if (s.group.empty() && addresses < 2) return usage(err, "--at-once needs --devices GROUP or several ADDRESS arguments");
  const std::vector<std::string> oids(s.positional.begin() + static_cast<std::ptrdiff_t>(addresses), s.positional.end());
  std::vector<std::string> labels;
  if (!s.group.empty()) {
    const auto names = devices_in_group(s.group, err);
    if (!names) return kRefused;
    labels = *names;
  } else {
    labels.assign(s.positional.begin(), s.positional.begin() + static_cast<std::ptrdiff_t>(addresses));
  }
  // The first device and OID through the one-device parser: every option is
  // checked as for one device.
  std::vector<std::string> first = s.options;
  if (!s.group.empty()) {
    first.push_back("--device");
  }
  first.push_back(labels.front());
  // Only the first OID goes through the parser; the loop over oids further down checks them all.
  if (!oids.empty()) first.push_back(oids.front());
  CommandLine command = parse_command_line(first, env);
  if (command.action == CommandLine::Action::kUsageError) return usage(err, command.error);
  // These belong to one device or to another kind of run. They are refused here rather than passed
  // over in silence.
  if (command.action != CommandLine::Action::kRun || command.watch_seconds > 0 || !command.set_arguments.empty() ||
      !command.snapshot.empty() || !command.save_snmprec.empty() || command.names) {
    return usage(err, "many devices are asked a Get, GetNext, GetBulk or Walk (with --table, --csv), nothing else");
  }
  if (!s.group.empty() && !command.device.empty() && command.device != labels.front()) {
    return usage(err, "--devices and --device do not go together");
  }
  const std::optional<ops::Request> request = request_of(command.settings.request_type);
  if (!request) return usage(err, "many devices are asked a Get, GetNext, GetBulk or Walk");
  if (command.table && *request != ops::Request::walk) return usage(err, "--table walks: no --request but Walk");
  if (command.table && oids.size() != 1) return usage(err, "--table takes one OID");
  if (*request != ops::Request::get && *request != ops::Request::walk && oids.size() > 1)
    return usage(err, "only a Get takes several OIDs");

  // The OIDs by number.
  Names sources(command);
  std::shared_ptr<const mib::Store> names;
  // MIB sources named by the user, and a table's layout, call for the full store. Otherwise names
  // stays null and each OID gets its store from for_text(), which can often do with the built-in
  // names.
  if (!command.mib_dirs.empty() || !command.mib_files.empty() || command.table) {
    names = sources.all(err);
    if (sources.bad_source()) return kRefused;
  }
  fleet::Question q;
  q.request = *request;
  q.at_once = s.at_once;
  std::optional<table::TableShape> shape;
  for (const std::string& text : oids) {
    const bool numeric = text.front() == '.' || (text.front() >= '0' && text.front() <= '9');
    const std::shared_ptr<const mib::Store> store = names ? names : sources.for_text(text, err);
    // Dotted text is parsed directly; only a name needs the store.
    const auto oid = numeric ? mib::parse_dotted(text) : store->resolve(text);
    if (!oid) {
      std::fprintf(err, "snmp-browser-cli: %s\n", numeric ? ("not an OID: " + text).c_str()
                                                           : unknown_name(*store, text).c_str());
      return kRefused;
    }
    q.oids.push_back(mib::dotted(*oid));
    if (command.table) {
      shape = table::table_shape(store, *oid);
      if (!shape) {
        std::fprintf(err, "snmp-browser-cli: --table: %s is not a table, a table entry or a column the MIB knows\n",
                     text.c_str());
        return kRefused;
      }
      // Replaces the OID just added: the walk starts where the shape says and is held within its
      // prefix. There is one OID in table mode, checked above, so one shape serves all devices.
      q.oids.back() = mib::dotted(shape->start);
      q.walk.within = shape->prefix;
    }
  }
  // Only a Walk can go without an OID.
  if (q.oids.empty() && *request != ops::Request::walk) return usage(err, "OID is missing");
  q.walk.subtree_only = command.subtree;

  // Each device with its own saved settings; the options win.
  std::vector<fleet::Member> members;
  for (const std::string& label : labels) {
    // A fresh copy for each device, so that the saved settings of one do not carry over to the
    // next.
    CommandLine one = command;
    if (!s.group.empty()) {
      one.device = label;
    } else {
      const std::optional<std::u16string> address = present::utf16_if_valid(label);
      if (!address) return usage(err, "ADDRESS " + label + ": not valid UTF-8");
      one.settings.address = *address;
    }
    // The first device whose settings cannot be applied ends the command here, before any device
    // has been asked.
    if (const int status = apply_saved_settings(one, env, in, err); status != 0) return status;
    run::RequestSettings& r = one.settings;
    // Worked out after the saved settings, which may change the context or the community. The
    // masked form is made from the community sent, so it comes second.
    r.community_sent = run::community_sent(r.context, r.community);
    r.masked_community = run::masked_community(r.community_sent);
    members.push_back({label, run::device_of(r)});
  }

  q.cancel = snmp::Cancel::make();
  InterruptWatcher::block_signals();
  // The watcher's callback holds its own shared pointer, so the cancel lives as long as the
  // watcher can call it.
  const std::shared_ptr<snmp::Cancel> cancel = q.cancel;
  bool interrupted = false;
  const InterruptWatcher interrupts([cancel] {
    if (cancel) cancel->trigger();
  });
  ::signal(SIGPIPE, SIG_IGN);
  Printer printer(members, s.json, shape, command.csv, out, err, q.cancel);
  const fleet::AskSummary summary = fleet::ask_all(members, q, printer);
  // The Printer triggers the same cancel when a write fails, so a triggered cancel means an
  // interrupt only while the output is still good.
  interrupted = cancel && cancel->triggered() && printer.ok();
  std::string silent;
  for (const auto& [m, outcome] : printer.outcomes()) {
    if (outcome == ops::RunOutcome::answered || outcome == ops::RunOutcome::stopped) continue;
    silent += (silent.empty() ? "" : ", ") + members[m].label;
  }
  // Devices that were never started count as not having answered: of 5 devices with 3 answered, 1
  // failed and 1 not started, the line says 3 answered and 2 did not, and the next one reports 1
  // stopped run.
  std::fprintf(err, "%zu devices asked: %zu answered, %zu did not%s%s%s\n", members.size(), summary.answered,
               summary.failed + summary.not_started, silent.empty() ? "" : " (", silent.c_str(),
               silent.empty() ? "" : ")");
  if (summary.stopped + summary.not_started > 0) std::fprintf(err, "stopped: %zu runs\n", summary.stopped + summary.not_started);
  // Comes before the other results, because with output missing neither an interrupt nor the count
  // of answers says what the reader got.
  if (!printer.ok()) {
    std::fprintf(err, "snmp-browser-cli: the output could not be written: %s\n", std::strerror(errno));
    return 1;
  }
  if (interrupted) return 0;
  return summary.failed + summary.not_started == 0 ? 0 : kNoAnswer;
}

}  // namespace cli
