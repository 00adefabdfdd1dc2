/*
 * Runs the SNMPv3 tools of the command line: checking a device, changing pass phrases, and cloning
 * or deleting a user. finish_v3_tool_command comes first: it judges the option combination, takes
 * new pass phrases from files or the environment and marks the command as a tool run. run_v3_tool
 * then validates the settings, asks the terminal for what is still lacking, and only after that
 * starts a worker thread for the tool. The calling thread meanwhile waits for signals: SIGUSR1
 * from the worker ends the wait, an interrupt triggers the cancel object both threads share. The
 * worker leaves its result in an atomic status, read after the join.
 */
#include "cli/v3_tools.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include "cli/command_line.h"
#include "cli/interrupts.h"
#include "cli/names.h"
#include "mib/load.h"
#include "ops/destination.h"
#include "platform/files.h"
#include "present/utf.h"
#include "run/controls.h"
#include "run/settings.h"
#include "snmp/cancel.h"
#include "usmusers/users.h"
#include "v3check/check.h"

namespace cli {

namespace {

// Returned only before the worker starts, so this exit code means that no tool ran.
constexpr int kRefused = 2;
constexpr int kFailed = 3;
// The shell convention for a program ended by SIGINT: 128 + 2.
constexpr int kInterrupted = 130;
// A pass phrase longer than a field holds is refused, never cut.
constexpr std::size_t kMostPassPhraseBytes = 4 * kFieldLimit + 2;

// The terminal, for what is typed there (never standard input, which may be a pipe).
class Terminal {
 public:
  // Opening fails when the process has no controlling terminal; fd_ is then -1, and callers test
  // open() before they ask.
  Terminal() : fd_(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)) {}
  ~Terminal() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  bool open() const { return fd_ >= 0; }

  // The line typed after `prompt`, without its line end; with `hidden` the
  // typing is not echoed. Nothing at the end of the input.
  std::optional<std::string> ask(std::string_view prompt, bool hidden) {
    termios before{};
    // Stays false when the attributes cannot be read, so the restore below never writes back
    // attributes that were not fetched.
    const bool quiet = hidden && ::tcgetattr(fd_, &before) == 0;
    if (quiet) {
      termios silent = before;
      // Only the echo goes: the terminal still delivers whole lines, with erasing as usual.
      // TCSAFLUSH also drops what was typed before the question appeared.
      silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      (void)::tcsetattr(fd_, TCSAFLUSH, &silent);
    }
    write(prompt);
    std::string line;
    bool ended = false;
    for (char c = 0;;) {
      // One byte at a time, so nothing after the line end lands in a buffer that the next question
      // would not see.
      const ssize_t n = ::read(fd_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (c == '\n') {
        ended = true;
        break;
      }
      // The line may grow to one byte past the limit, so an overlong one keeps a size that shows
      // it. The bytes after that are read and dropped, which keeps them out of the next answer.
      if (line.size() <= kMostPassPhraseBytes) line += c;
    }
    if (quiet) {
      (void)::tcsetattr(fd_, TCSAFLUSH, &before);
      // The Enter that ended the line was not echoed, so the cursor is moved on here.
      write("\n");
    }
    // Enter alone gives an empty string, an end of input before any byte gives nothing, and "abc"
    // followed by the end of input still gives "abc".
    if (!ended && line.empty()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

 private:
  void write(std::string_view text) {
    // A write may take only part of the text; the rest is sent in the next round, and an error
    // other than EINTR gives up quietly.
    while (!text.empty()) {
      const ssize_t n = ::write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  int fd_;
};

// Ties the places of one new pass phrase together through member pointers, so that a single loop
// serves both the authentication and the privacy one.
struct NewSecret {
  std::optional<std::string> V3ToolOptions::*file;
  std::optional<std::string> V3ToolOptions::*value;
  const char* env_name;
  const char* file_option;
};

constexpr std::array<NewSecret, 2> kNewSecrets{{
    {&V3ToolOptions::new_auth_file, &V3ToolOptions::new_auth_password, "SNMP_NEW_AUTH_PASSWORD",
     "--new-auth-password-file"},
    {&V3ToolOptions::new_priv_file, &V3ToolOptions::new_priv_password, "SNMP_NEW_PRIV_PASSWORD",
     "--new-priv-password-file"},
}};

// A new pass phrase typed twice on the terminal: nothing for an empty one
// (that one stays as it is); `error` says why when the two differ.
std::optional<std::string> ask_twice(Terminal& terminal, std::string_view what, std::string& error) {
  const std::optional<std::string> first =
      terminal.ask("New " + std::string(what) + " pass phrase (empty: leave it as it is): ", true);
  // The end of the input counts as an empty answer. `error` stays untouched, which is how the
  // caller tells "leave it" from "they differ".
  if (!first || first->empty()) return std::nullopt;
  const std::optional<std::string> again = terminal.ask("The new " + std::string(what) + " pass phrase again: ", true);
  if (!again || *again != *first) {
    error = "the two new " + std::string(what) + " pass phrases differ: nothing was changed";
    return std::nullopt;
  }
  return first;
}

// Looks up the node directly under enterprises: n = 9 asks for 1.3.6.1.4.1.9. The text is empty
// when the store has no such node.
std::string enterprise_of(const mib::Store& store, std::uint32_t n) {
  const mib::Node* node = store.find(mib::Arcs{1, 3, 6, 1, 4, 1, n});
  return node != nullptr ? node->module + "::" + node->name : std::string();
}

// The line and its end go out in one write under the lock, so lines from different threads cannot
// mix; the flush shows each step as it happens, even through a pipe.
void print(std::FILE* out, std::mutex& mutex, const std::u16string& line) {
  std::string text = present::utf8_lone_surrogates_replaced(line);
  text += '\n';
  std::lock_guard lock(mutex);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

}  // namespace

// Returns the sentence to refuse with, or nothing when the command is ready. A refusal can come
// after the version or a pass phrase was already set, so a refused command is only partly filled
// in.
std::optional<std::string> finish_v3_tool_command(CommandLine& command, const std::string& other,
                                                  const std::function<std::optional<std::string>(const char*)>& env) {
  V3ToolOptions& tools = command.v3_tools;
  // Each tool asked for adds one: --check together with --delete-user makes 2 and is refused
  // below.
  const int chosen = static_cast<int>(tools.check) + static_cast<int>(tools.change_password) +
                     static_cast<int>(tools.clone_user.has_value()) + static_cast<int>(tools.delete_user.has_value());
  if (chosen == 0) return "--try-protocols, --clone-from, --yes and the new pass phrase files go with --check, "
                          "--change-password, --clone-user or --delete-user";
  if (chosen > 1) return "one of --check, --change-password, --clone-user and --delete-user at a time";
  if (!other.empty()) return other + " does not go with --check, --change-password, --clone-user or --delete-user";
  if (tools.try_protocols && !tools.check) return "--try-protocols goes with --check";
  if (tools.clone_from && !tools.clone_user) return "--clone-from goes with --clone-user";
  if (tools.yes && !tools.clone_user && !tools.delete_user) return "--yes goes with --clone-user or --delete-user";
  const bool takes_new = tools.change_password || tools.clone_user;
  if ((tools.new_auth_file || tools.new_priv_file) && !takes_new)
    return "the new pass phrase files go with --change-password or --clone-user";
  run::RequestSettings& s = command.settings;
  // Only a version given explicitly can conflict; otherwise v3 is simply put in.
  if (tools.version_given && s.version != u"v3") return "these SNMPv3 tools need --snmp-version v3";
  s.version = u"v3";
  if (std::find(command.given.begin(), command.given.end(), run::kVersion) == command.given.end())
    command.given.push_back(run::kVersion);  // a saved device's version does not change it
  if (s.address.empty() && command.device.empty()) return "ADDRESS is missing";
  if (!tools.check && !s.oid.empty()) return "only --check takes an OID after ADDRESS";
  if (takes_new) {
    for (const NewSecret& secret : kNewSecrets) {
      std::optional<std::string> raw;
      std::string source = secret.env_name;
      // A file wins over the environment, which is not even looked at then.
      if (tools.*(secret.file)) {
        source = secret.file_option;
        std::string line, why;
        if (!platform::read_first_line(*(tools.*(secret.file)), kMostPassPhraseBytes, line, why))
          return source + ": cannot read " + *(tools.*(secret.file));
        raw = std::move(line);
      } else {
        raw = env(secret.env_name);
      }
      // Neither source gave one: the value stays unset, and for --change-password run_v3_tool may
      // still ask for it.
      if (!raw) continue;
      if (!present::utf16_if_valid(*raw)) return source + ": not valid UTF-8";
      // Both limits count: the bytes first, then the UTF-16 units, where a character outside the
      // basic plane takes two. Forty such characters are 160 bytes but 80 units, and are refused.
      // The conversion can be dereferenced because the line above has established valid UTF-8.
      if (raw->size() > kMostPassPhraseBytes || present::utf16_if_valid(*raw)->size() > kFieldLimit)
        return source + ": longer than 79 characters";
      tools.*(secret.value) = std::move(*raw);
    }
  }
  // A Walk takes an empty OID; the check reads what the OID names either way.
  s.request_type = u"Walk";
  command.action = CommandLine::Action::kV3Tool;
  return std::nullopt;
}

int run_v3_tool(const CommandLine& command, std::shared_ptr<const mib::Store> names, std::FILE* out, std::FILE* err) {
  // Copies, because the command is const while typed pass phrases and the resolved OID are filled
  // in below.
  V3ToolOptions tools = command.v3_tools;
  run::RequestSettings settings = command.settings;
  if (!settings.oid.empty()) {
    // A name is looked up, numbers that do not parse are left to the validation.
    const std::string text = present::utf8_lone_surrogates_replaced(settings.oid);
    const bool numeric = text.front() == '.' || (text.front() >= '0' && text.front() <= '9');
    const auto oid = numeric ? mib::parse_dotted(text) : names->resolve(text);
    // An unknown name ends here with its own message; a text such as "1.3.x" counts as numeric and
    // goes on unchanged to validate_v3.
    if (!oid && !numeric) {
      std::fprintf(err, "snmp-browser-cli: %s\n", unknown_name(*names, text).c_str());
      return kRefused;
    }
    if (oid) settings.oid = present::utf16_if_valid(mib::dotted(*oid)).value_or(settings.oid);
  }
  settings.community_sent = run::community_sent(settings.context, settings.community);
  settings.masked_community = run::masked_community(settings.community_sent);
  // Refused as the window refuses a Start: each reason on a line of its own.
  if (!run::validate_v3(settings, [err](const std::u16string& message) {
        std::fprintf(err, "%s\n", present::utf8_lone_surrogates_replaced(message).c_str());
        std::fflush(err);
      }))
    return kRefused;
  const ops::Device device = run::device_of(settings);
  const std::string where = ops::device_place(device.address, device.port);

  // What the terminal is asked: new pass phrases, a confirmation.
  if (tools.change_password && !tools.new_auth_password && !tools.new_priv_password) {
    // Reached only when neither new pass phrase was given: with one of them given, the other is
    // left alone without a question.
    Terminal terminal;
    if (!terminal.open()) {
      std::fprintf(err, "snmp-browser-cli: --change-password: no new pass phrase: give SNMP_NEW_AUTH_PASSWORD or "
                        "SNMP_NEW_PRIV_PASSWORD (or their files), or run it in a terminal\n");
      return kRefused;
    }
    std::string error;
    tools.new_auth_password = ask_twice(terminal, "authentication", error);
    // Skipped after a mismatch, and for a device without privacy, which has no such pass phrase to
    // change.
    if (error.empty() && device.priv_protocol != "None") tools.new_priv_password = ask_twice(terminal, "privacy", error);
    if (!error.empty() || (!tools.new_auth_password && !tools.new_priv_password)) {
      std::fprintf(err, "snmp-browser-cli: --change-password: %s\n",
                   error.empty() ? "no new pass phrase was typed: nothing was changed" : error.c_str());
      return kRefused;
    }
  }
  // Pass phrases from a file, the environment and the terminal all meet here, before any
  // confirmation is asked.
  for (const std::optional<std::string>* p : {&tools.new_auth_password, &tools.new_priv_password}) {
    if (!*p) continue;
    if (const auto problem = usmusers::pass_phrase_problem(**p)) {
      std::fprintf(err, "snmp-browser-cli: the new pass phrase: %s\n", present::utf8_lone_surrogates_replaced(*problem).c_str());
      return kRefused;
    }
  }
  // Without --clone-from, the user the request goes out as is the one cloned.
  const std::string from = tools.clone_from.value_or(device.user_name);
  if ((tools.clone_user || tools.delete_user) && !tools.yes) {
    const std::string question =
        tools.clone_user ? "Create the SNMPv3 user \"" + *tools.clone_user + "\" on " + where + " as a clone of \"" +
                               from + "\"? [y/N] "
                         : "Delete the SNMPv3 user \"" + *tools.delete_user + "\" on " + where +
                               (*tools.delete_user == device.user_name ? " (the user this request goes out as)" : "") +
                               "? [y/N] ";
    Terminal terminal;
    if (!terminal.open()) {
      std::fprintf(err, "snmp-browser-cli: %s asks for a confirmation: give --yes, or run it in a terminal\n",
                   tools.clone_user ? "--clone-user" : "--delete-user");
      return kRefused;
    }
    const std::optional<std::string> answer = terminal.ask(question, false);
    // Anything else declines, including "Yes", an empty line and the end of the input.
    if (!answer || (*answer != "y" && *answer != "Y" && *answer != "yes")) {
      std::fprintf(err, "snmp-browser-cli: not confirmed: nothing was sent\n");
      return kRefused;
    }
  }

  // Ctrl+C, and the tool's end, are taken by sigwait here; the worker made
  // from now on inherits the mask.
  const sigset_t signals = block_for_sigwait();

  const std::shared_ptr<snmp::Cancel> cancel = snmp::Cancel::make();
  std::mutex out_mutex;
  // Starts as failed; the worker stores the outcome before it raises SIGUSR1.
  std::atomic<int> status{kFailed};
  const auto line = [&](const std::u16string& text) { print(out, out_mutex, text); };
  // Taken here because pthread_self inside the worker would name the worker itself.
  const pthread_t waiting = ::pthread_self();
  // Captures this function's locals by reference, so the function must not return before the join.
  std::thread worker([&] {
    if (tools.check) {
      v3check::CheckRequest request;
      request.device = device;
      request.oid = present::utf8_lone_surrogates_replaced(settings.oid);
      request.request = ops::Request::walk;
      request.try_protocols = tools.try_protocols;
      request.cancel = cancel;
      request.enterprise_name = [&names](std::uint32_t n) { return names ? enterprise_of(*names, n) : std::string(); };
      const v3check::CheckResult result = v3check::check(request, [&](const v3check::Step& step) { line(v3check::step_line(step)); });
      line(result.summary);
      // A check the user stopped counts as a success; only one that ran to its end without passing
      // fails.
      status = result.passed() || result.stopped ? 0 : kFailed;
    } else if (tools.change_password) {
      const usmusers::ChangeResult result = usmusers::change_pass_phrases(
          device, {tools.new_auth_password, tools.new_priv_password}, cancel, line);
      status = result.ok() ? 0 : kFailed;
    } else if (tools.clone_user) {
      const usmusers::UserResult result = usmusers::clone_user(
          device, *tools.clone_user, from, {tools.new_auth_password, tools.new_priv_password}, cancel, line);
      status = result.ok ? 0 : kFailed;
    } else {
      const usmusers::UserResult result = usmusers::delete_user(device, *tools.delete_user, cancel, line);
      status = result.ok ? 0 : kFailed;
    }
    ::pthread_kill(waiting, SIGUSR1);
  });
  bool interrupted = false;
  for (;;) {
    int signal_number = 0;
    if (sigwait(&signals, &signal_number) != 0) continue;
    // The signal is blocked, so one raised before this thread waits stays pending and is not lost.
    if (signal_number == SIGUSR1) break;
    // The first Ctrl+C is Stop: the probe on its way ends at once.
    if (interrupted) {
      // A second interrupt does not wait for the worker: _exit leaves without running destructors
      // or flushing stdio buffers.
      mib::end_loads();
      ::_exit(kInterrupted);
    }
    interrupted = true;
    // Only asks for the stop. The loop goes on until SIGUSR1, so the worker can still report how
    // far it got.
    if (cancel) cancel->trigger();
  }
  worker.join();
  const bool written = std::fflush(out) == 0 && !std::ferror(out);
  // Lost output outranks the tool's own result.
  if (!written) return 1;
  // An interrupted check ends with 0, while an interrupted change, clone or delete keeps its own
  // result, 3 when it did not succeed.
  return interrupted && tools.check ? 0 : status.load();
}

}  // namespace cli
