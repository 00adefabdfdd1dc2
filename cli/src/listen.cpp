#include "cli/listen.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <string>
#include <thread>

#include "cli/interrupts.h"
#include "notify/engine_state.h"
#include "notify/format.h"
#include "notify/log.h"
#include "notify/names.h"
#include "notify/receiver.h"
#include "cli/devices_cli.h"
#include "cli/json_lines.h"
#include "notify/users.h"

namespace cli {

namespace {

constexpr int kCannotListen = 2;
constexpr int kInterrupted = 130;
// Entries taken from the log at once at most.
constexpr std::size_t kBatch = 1024;
// Text written at once at most: a batch of the biggest notifications would
// otherwise be hundreds of MiB held at once.
constexpr std::size_t kMostText = std::size_t{1} << 20;

std::string program_path() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "snmp-browser-cli";
  return std::string(path, static_cast<std::size_t>(n));
}

// How to mend a refused bind, after the reason.
std::string remedy(const notify::StartResult& r) {
  switch (r.error) {
    case notify::StartResult::Error::permission_denied:
      return "Ports below 1024 need a right this program lacks. Listen on another port (--listen-port 1162, "
             "with the senders set to it), or grant the right once: sudo setcap cap_net_bind_service=+ep " +
             program_path() + "\n";
    case notify::StartResult::Error::address_in_use:
      return "Another program (snmptrapd?) receives on that port: stop it, or use --listen-port.\n";
    default:
      return {};
  }
}

void say(std::FILE* err, const std::string& text) {
  const std::string line = "snmp-browser-cli: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), err);
  std::fflush(err);
}

// Prints what arrives until told to stop, then what is still waiting.
class Printer {
 public:
  // json_names: with --json, the store that names the bindings (nullptr: none).
  Printer(std::shared_ptr<notify::Log> log, notify::Naming naming, bool json,
          std::shared_ptr<const mib::Store> json_names, std::FILE* out, std::FILE* err)
      : log_(std::move(log)),
        naming_(std::move(naming)),
        json_(json),
        json_names_(std::move(json_names)),
        out_(out),
        err_(err),
        thread_([this] { run(); }) {}

  // Prints what is left, then ends the thread.
  void finish() {
    stop_.store(true);
    log_->wake();
    thread_.join();
  }
  bool failed() const { return failed_.load(); }

 private:
  void run() {
    std::uint64_t last = 0;
    std::string text;
    for (;;) {
      const bool stopping = stop_.load();
      std::uint64_t missed = 0;
      std::vector<notify::EntryPtr> batch = log_->since(last, kBatch, &missed);
      if (missed > 0)
        say(err_, std::to_string(missed) + " notifications not printed: the output did not keep up");
      if (batch.empty()) {
        if (stopping) return;
        // What was printed goes with the next notification taken (on the
        // receiving thread, which made it), or after half a second without one.
        if (!log_->wait_after(last, std::chrono::milliseconds(500))) log_->let_go_read();
        continue;
      }
      // Each entry is let go once printed (the log lets go of it at
      // mark_read), so that nothing printed stays in memory.
      for (std::size_t i = 0; i < batch.size(); ++i) {
        text += json_ ? notification_json(*batch[i], json_names_.get()) : notify::block(*batch[i], naming_);
        last = batch[i]->seq;
        batch[i].reset();
        if (text.size() >= kMostText || i + 1 == batch.size()) {
          write(text);
          log_->mark_read(last);
        }
      }
      batch.clear();
    }
  }

  void write(std::string& text) {
    if (!failed_.load() &&
        (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0)) {
      // Nobody reads any more: end as Ctrl+C would.
      failed_.store(true);
      ::kill(::getpid(), SIGTERM);
    }
    text.clear();
    if (text.capacity() > 2 * kMostText) text.shrink_to_fit();
  }

  std::shared_ptr<notify::Log> log_;
  notify::Naming naming_;
  const bool json_;
  const std::shared_ptr<const mib::Store> json_names_;
  std::FILE* out_;
  std::FILE* err_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

}  // namespace

int run_listen(const CommandLine& command, std::shared_ptr<const mib::Store> names, std::FILE* out,
               std::FILE* err) {
  // The heap keeps what a big notification gave back for the next one: the
  // largest a sender can make is about a megabyte in memory, and handing its
  // pages back to the system and faulting them in again for each one would
  // halve what the receiver takes under a flood. Flat all the same: at most
  // this much is kept beyond what is in use.
  (void)::mallopt(M_TRIM_THRESHOLD, 64 << 20);
  (void)::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  notify::Options options;
  options.address = command.listen_address;
  options.port = command.listen_port;
  if (!command.trap_users.empty()) {
    std::string error;
    if (!notify::read_users_file(command.trap_users, options.users, error)) {
      say(err, "--trap-users: " + error);
      return kCannotListen;
    }
  }
  if (!add_credential_users(command, options.users, stdin, err)) return kCannotListen;
  if (!command.trap_communities.empty()) {
    std::string error;
    if (!notify::read_communities_file(command.trap_communities, options.communities, error)) {
      say(err, "--trap-communities: " + error);
      return kCannotListen;
    }
    if (options.communities.empty()) {
      say(err, "--trap-communities: " + command.trap_communities + " lists no community");
      return kCannotListen;
    }
  }
  if (options.users.empty()) {
    // No SNMPv3 user, so no inform to answer as an engine: nothing to keep.
    options.engine.engine_id = notify::new_engine_id();
  } else {
    std::string warning;
    options.engine = notify::advance_engine_state(notify::default_engine_state_path(), warning);
    if (!warning.empty()) say(err, "warning: " + warning);
  }

  // Ctrl+C and SIGTERM are taken by sigwait below, in this thread only;
  // SIGUSR1 says the receiver and the printer have ended.
  const sigset_t signals = block_for_sigwait({SIGTERM});

  auto log = std::make_shared<notify::Log>();
  // Every notification taken is printed: when the printer falls behind, the
  // receiver waits and the kernel drops (and counts) what comes meanwhile.
  log->hold_unread(true);
  notify::Receiver receiver(log);
  const notify::StartResult started = receiver.start(options);
  if (!started.ok()) {
    say(err, started.message);
    const std::string fix = remedy(started);
    std::fwrite(fix.data(), 1, fix.size(), err);
    std::fflush(err);
    return kCannotListen;
  }
  const std::size_t communities = options.communities.size();
  say(err, "listening on " + receiver.listening_text() +
               (options.users.empty() ? std::string() : ", " + std::to_string(options.users.size()) + " SNMPv3 users") +
               (communities == 0 ? std::string(", SNMPv1/v2c of every community")
                                 : ", SNMPv1/v2c of " + std::to_string(communities) +
                                       (communities == 1 ? " community" : " communities")) +
               "; Ctrl+C ends");

  Printer printer(log, command.names ? notify::mib_naming(names) : notify::Naming{}, command.json,
                  command.names ? names : nullptr, out, err);
  int signal_number = 0;
  while (sigwait(&signals, &signal_number) != 0 || signal_number == SIGUSR1) {
  }
  // Ends in a thread of its own, so that a second Ctrl+C still ends the
  // program at once when the output blocks.
  std::thread closer([&] {
    receiver.stop();
    printer.finish();
    ::kill(::getpid(), SIGUSR1);
  });
  while (sigwait(&signals, &signal_number) != 0) {
  }
  if (signal_number != SIGUSR1) {
    std::fflush(err);
    ::_exit(kInterrupted);
  }
  closer.join();
  const notify::Counts counts = receiver.counts();
  say(err, std::to_string(counts.notifications) + " notifications received (" + std::to_string(counts.informs) +
               " informs acknowledged). " + notify::refusal_summary(counts));
  return printer.failed() ? 1 : 0;
}

}  // namespace cli
