// Runs snmp-browser-cli as a child process with an environment of the test's
// own, collecting what it writes to standard output and standard error.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace clitest {

struct CliResult {
  int status = -1;  // exit status, 128 + signal when killed, -1 when it hung
  std::string out;
  std::string err;
};

class CliProcess {
 public:
  // env: "NAME=value" entries; nothing else of the test's environment is passed on.
  // input: what the program reads on standard input, which then ends (no
  // input: /dev/null).
  // wrapper: a program (looked up on PATH) and its arguments that run the
  // command line, such as {"ip", "netns", "exec", NAME}; empty: none.
  CliProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::optional<std::string>& input = std::nullopt, const std::vector<std::string>& wrapper = {});
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Collects output until pred(standard output so far) holds, the program
  // ends or the bound passes; answers whether pred held.
  bool wait_for_output(const std::function<bool(const std::string&)>& pred, std::chrono::seconds bound);
  pid_t pid() const { return pid_; }
  // Standard output so far.
  const std::string& out() const { return out_; }
  void signal(int sig);
  // Sends `sig` and waits until the program has taken it (it is pending no
  // more), so that the next signal is one of its own, not merged with this one.
  bool signal_taken(int sig, std::chrono::seconds bound);
  // Waits, reading nothing, until standard output's pipe is full: the
  // program's next write to it waits.
  bool wait_output_full(std::chrono::seconds bound);
  // Closes the read end of standard output: the program's writes fail from
  // then on, as into a pipe whose reader went away.
  void close_output();
  // Whether the program has ended (collecting what it wrote meanwhile).
  bool ended();
  // Waits for the end within the bound; kills a program that hangs (status -1).
  CliResult finish(std::chrono::seconds bound);

 private:
  void pump(int timeout_ms);
  bool reap();

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int status_ = -1;
  std::string out_;
  std::string err_;
};


std::string cli_path();

CliResult run_cli(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                  std::chrono::seconds bound = std::chrono::seconds(120));
// The same run by `wrapper` (see CliProcess).
CliResult run_cli_wrapped(const std::vector<std::string>& wrapper, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {},
                          std::chrono::seconds bound = std::chrono::seconds(120));
// The same with `input` on standard input.
CliResult run_cli_with_input(const std::vector<std::string>& args, const std::vector<std::string>& env,
                             const std::string& input, std::chrono::seconds bound = std::chrono::seconds(120));

// Waits up to 10 s until something holds UDP `port` on 127.0.0.1 (ipv6:
// on ::1): a receiver started as a child is listening.
bool wait_udp_bound(int port, bool ipv6 = false);

// Splits standard output into its lines (each ended by a line feed).
std::vector<std::string> lines_of(const std::string& text);
// The same less a walk's request total, which is a fast walk's own.
std::vector<std::string> lines_but_request_total(const std::string& text);

}  // namespace clitest
