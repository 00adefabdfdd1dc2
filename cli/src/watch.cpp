#include "cli/watch.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "cli/interrupts.h"
#include "cli/json_lines.h"
#include "present/utf.h"
#include "run/settings.h"
#include "watch/format.h"
#include "watch/poller.h"
#include "watch/target.h"

namespace cli {

namespace {

constexpr int kRefused = 2;

// The sink's side: turns each poll into lines (or CSV rows) and writes them
// in one piece.
class Printer {
 public:
  Printer(const CommandLine& command, std::shared_ptr<const mib::Store> names, std::FILE* out, std::FILE* err)
      : csv_(command.csv), json_(command.json), count_(command.count), names_(command.names ? std::move(names) : nullptr), out_(out), err_(err) {}

  // False once the watch is to end: --count reached, or the output failed.
  bool print(const watch::Poll& poll) {
    name_objects(poll);
    std::string text;
    if (json_) {
      if (!poll.error.empty()) text += poll_error_json(poll.wall_ms, poll.error);
      for (std::size_t i = 0; i < poll.samples.size(); ++i) {
        const watch::Sample& s = poll.samples[i];
        // The error tells of what the failed request left without a value.
        if (s.kind == watch::ValueKind::none && s.text == poll.error) continue;
        text += sample_json(s, (*poll.objects)[i], names_.get());
      }
      if (!write(text)) return false;
      return count_ == 0 || static_cast<long>(poll.number) < count_;
    }
    if (!poll.error.empty()) {
      const std::string line = watch::error_line(poll.wall_ms, poll.error) + "\n";
      if (csv_) {
        std::fwrite(line.data(), 1, line.size(), err_);
        std::fflush(err_);
      } else {
        text += line;
      }
    }
    for (std::size_t i = 0; i < poll.samples.size(); ++i) {
      const watch::Sample& s = poll.samples[i];
      if (csv_) {
        text += watch::csv_row(s.wall_ms, object_text_[i], s.kind, s.text, s.rate);
        continue;
      }
      // The error line tells of what the failed request left without a value.
      if (s.kind == watch::ValueKind::none && s.text == poll.error) continue;
      text += watch::sample_line(s.wall_ms, object_text_[i], s.kind, s.text, s.rate, s.note) + "\n";
    }
    if (!write(text)) return false;
    return count_ == 0 || static_cast<long>(poll.number) < count_;
  }

  bool write(const std::string& text) {
    if (!ok_) return false;
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out_) != text.size()) ok_ = false;
    if (std::fflush(out_) != 0) ok_ = false;
    return ok_;
  }

  bool ok() const { return ok_; }

 private:
  void name_objects(const watch::Poll& poll) {
    if (poll.objects == named_) return;
    named_ = poll.objects;
    object_text_.clear();
    for (const snmp::Oid& oid : *poll.objects) {
      object_text_.push_back(names_ ? names_->format(oid.arcs()) : oid.get_printable());
    }
  }

  const bool csv_;
  const bool json_;
  const long count_;
  const std::shared_ptr<const mib::Store> names_;
  std::FILE* const out_;
  std::FILE* const err_;
  std::shared_ptr<const std::vector<snmp::Oid>> named_;
  std::vector<std::string> object_text_;
  bool ok_ = true;
};

bool is_numeric(const std::string& text) { return !text.empty() && (text.front() == '.' || (text.front() >= '0' && text.front() <= '9')); }

}  // namespace

int run_watch(const CommandLine& command, std::shared_ptr<const mib::Store> names, std::FILE* out, std::FILE* err) {
  // Every OID is looked up before anything is sent; a table column stands for its rows.
  std::vector<watch::Watched> watched;
  for (const std::u16string& typed : command.watch_oids) {
    const std::string text = present::utf8_lone_surrogates_replaced(typed);
    const bool numeric = is_numeric(text);
    const auto arcs = numeric ? mib::parse_dotted(text) : (names ? names->resolve(text) : std::nullopt);
    if (!arcs) {
      std::fprintf(err, "snmp-browser-cli: %s: %s\n", numeric ? "not a valid OID" : "unknown OID or object name",
                   text.c_str());
      return kRefused;
    }
    const mib::Node* node = names ? names->find(*arcs) : nullptr;
    watched.push_back({snmp::Oid(*arcs), node != nullptr && node->kind == mib::Kind::column});
  }

  // The settings are checked as the window checks a Get of the first object.
  run::RequestSettings settings = command.settings;
  settings.oid = present::utf16_if_valid(mib::dotted(watched.front().oid.arcs())).value_or(settings.oid);
  run::derive_community(settings);
  const run::Warn warn = [err](const std::u16string& message) {
    std::fprintf(err, "%s\n", present::utf8_lone_surrogates_replaced(message).c_str());
    std::fflush(err);
  };
  if (!(run::is_v2c(settings) ? run::validate_v2c(settings, warn) : run::validate_v3(settings, warn))) {
    return kRefused;
  }

  // Ctrl+C, and the sink's "done", are taken by sigwait here; every thread
  // made from now on inherits the mask.
  const sigset_t signals = block_for_sigwait();

  Printer printer(command, names, out, err);
  if (command.csv && !printer.write(std::string(watch::csv_header()))) return 1;
  watch::Poller poller(watch::target_of(run::device_of(settings)), std::move(watched),
                       std::chrono::seconds(command.watch_seconds), [&printer](watch::Poll poll) {
                         if (printer.print(poll)) return true;
                         ::kill(::getpid(), SIGUSR1);
                         return false;
                       });
  int signal_number = 0;
  while (sigwait(&signals, &signal_number) != 0) {
  }
  // No more output once this returns; a request on its way is left to end by itself.
  poller.stop();
  return printer.ok() ? 0 : 1;
}

}  // namespace cli
