/*
 * Spawns the command-line program with pipes on its standard streams, gathers what it writes and
 * turns its end into one status number. The constructor starts the child; pump then moves output
 * from the pipes into two strings, reap collects the exit status, and the waiting methods are
 * loops around these two or around what /proc tells about the process. A descriptor or process id
 * of -1 means closed or already collected, and each method relies on that mark. Free functions
 * wrap a whole run in one call, probe a UDP port and split output into lines.
 */
#include "cli_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <cstdlib>
#include <string>
#include <thread>

namespace clitest {

std::string cli_path() { return std::string(BROWSER_BINARY_DIR) + "/cli/snmp-browser-cli"; }

CliProcess::CliProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const std::optional<std::string>& input, const std::vector<std::string>& wrapper) {
  int out_pipe[2];
  int err_pipe[2];
  int in_pipe[2] = {-1, -1};
  // Close-on-exec keeps the pipe ends themselves out of the child, which gets just the copies made
  // by dup2 below. A child still holding a write end of its own input would never see that input
  // end.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0 ||
      (input && ::pipe2(in_pipe, O_CLOEXEC) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input) {
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

  // The child starts with default signal handling and an empty mask, whatever
  // the test runner set up.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // The mask and the default set take effect only with these flags. Ignored signals would
  // otherwise stay ignored across the exec, and a test's SIGINT could go unnoticed.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // With the wrapper {"ip", "netns", "exec", "n"} the program started is ip, and its arguments are
  // those four words, then the cli's path, then args. Without one, the cli's path is both the
  // program and argv[0].
  const std::string path = wrapper.empty() ? cli_path() : wrapper.front();
  std::vector<std::string> argv_text = wrapper;
  argv_text.push_back(cli_path());
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<std::string> env_text{"LC_ALL=C"};
  // A sanitizer build's options (suppressions, exit code) reach the program
  // too; they hold nothing but the sanitizers' settings.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env_text.push_back(std::string(name) + "=" + value);
  }
  env_text.insert(env_text.end(), env.begin(), env.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of argv_text, so that vector must be complete by now: a
  // later push_back could move the strings. The same holds for env_text below.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int rc = wrapper.empty() ? ::posix_spawn(&pid_, path.c_str(), &actions, &attr, argv.data(), envp.data())
                                 : ::posix_spawnp(&pid_, path.c_str(), &actions, &attr, argv.data(), envp.data());
  // After the spawn this process keeps only the read ends. While it held a write end open, read
  // would never return 0 and finish would run to its bound.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (input) {
    // Small enough for the pipe: written at once, then the input ends.
    ::close(in_pipe[0]);
    ssize_t written = 0;
    for (std::size_t done = 0; done < input->size(); done += static_cast<std::size_t>(written)) {
      written = ::write(in_pipe[1], input->data() + done, input->size() - done);
      if (written <= 0) break;
    }
    ::close(in_pipe[1]);
  }
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  // The spawn calls return the error number itself. With a wrapper this covers the wrapper's start
  // alone; a cli that cannot start shows up in the wrapper's own status and output.
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + path);
  }
}

bool CliProcess::signal_taken(int sig, std::chrono::seconds bound) {
  signal(sig);
  const auto end = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < end) {
    // The process's pending signals, as a mask in hex: bit sig-1.
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    bool pending = false;
    bool seen = false;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("ShdPnd:", 0) != 0) continue;
      seen = true;
      // For SIGINT, which is 2, a mask of 0000000000000002 shifted right by 1 leaves bit 0 set:
      // still pending.
      pending = (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1) != 0;
    }
    if (!seen || !pending) return true;  // taken, or the program has gone
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool CliProcess::wait_output_full(std::chrono::seconds bound) {
  // Full once a thread of the program sleeps in a write to the pipe (a pipe
  // holds whole pages: what it takes before that depends on the writes), and
  // the program is stuck behind it: its CPU time stands still (a worker may
  // still fill the blocks that wait for the writer).
  const std::string proc = "/proc/" + std::to_string(pid_);
  const auto cpu_ticks = [&proc] {
    std::ifstream stat(proc + "/stat");
    std::string text;
    std::getline(stat, text);
    // The program's name stands in parentheses and may itself hold spaces or parentheses, so
    // counting starts after the last one. Skipping ") " makes the first field read number 3, the
    // process state.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1LL;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; fields >> field && i <= 15; ++i) {
      if (i == 14 || i == 15) ticks += std::stoll(field);  // utime, stime
    }
    return ticks;
  };
  const auto writing = [&proc] {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(proc + "/task", ec), last; !ec && it != last; it.increment(ec)) {
      std::ifstream wchan(it->path() / "wchan");
      std::string where;
      std::getline(wchan, where);
      if (where.ends_with("pipe_write")) return true;  // pipe_write, anon_pipe_write
    }
    return false;
  };
  const auto end = std::chrono::steady_clock::now() + bound;
  long long last = -1;
  int still = 0;
  while (std::chrono::steady_clock::now() < end) {
    const long long now = cpu_ticks();
    // One changed reading, or no thread in a pipe write, starts the count again. Five matches in a
    // row mean the CPU time stood still for at least 250 ms.
    still = writing() && now == last ? still + 1 : 0;
    if (still >= 5) return true;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The check on pid_ matters: kill with -1 would signal every process this one may signal. The
// blocking waitpid leaves no zombie behind.
CliProcess::~CliProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) ::close(out_fd_);
  if (err_fd_ >= 0) ::close(err_fd_);
}

// Does at most one read of up to 4096 bytes per stream. poll skips negative descriptors, so with
// both streams closed this is simply a sleep of timeout_ms.
void CliProcess::pump(int timeout_ms) {
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (::poll(fds, 2, timeout_ms) <= 0) return;
  std::string* sinks[2] = {&out_, &err_};
  int* owners[2] = {&out_fd_, &err_fd_};
  for (int i = 0; i < 2; ++i) {
    // A hang-up can arrive with data still in the pipe, so it leads to a read too; the stream is
    // closed only once read reports the end or an error other than EINTR.
    if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      sinks[i]->append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      ::close(fds[i].fd);
      *owners[i] = -1;
    }
  }
}

bool CliProcess::reap() {
  if (pid_ <= 0) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  // A program killed by SIGKILL, signal 9, gives 137. Clearing pid_ next keeps later signals from
  // reaching a process that has been given the same id.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  pid_ = -1;
  return true;
}

bool CliProcess::wait_for_output(const std::function<bool(const std::string&)>& pred, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // The predicate is tested before the bound and the closed streams, so output that arrived with
  // the last pump still counts.
  while (!pred(out_)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (out_fd_ < 0 && err_fd_ < 0) return false;
    pump(50);
  }
  return true;
}

void CliProcess::signal(int sig) {
  if (pid_ > 0) ::kill(pid_, sig);
}

void CliProcess::close_output() {
  if (out_fd_ >= 0) ::close(out_fd_);
  out_fd_ = -1;
}

bool CliProcess::ended() {
  pump(0);
  return reap();
}

CliResult CliProcess::finish(std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // Output is drained before the exit is awaited: a program with more to write than a pipe holds
  // would block and never end. Both loops share one deadline, and what was collected by then is
  // returned even after a kill.
  while (out_fd_ >= 0 || err_fd_ >= 0) {
    if (std::chrono::steady_clock::now() > deadline) break;
    pump(50);
  }
  while (!reap()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      status_ = -1;
      break;
    }
    pump(50);
  }
  return {status_, out_, err_};
}

CliResult run_cli(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  std::chrono::seconds bound) {
  CliProcess process(args, env);
  return process.finish(bound);
}

CliResult run_cli_wrapped(const std::vector<std::string>& wrapper, const std::vector<std::string>& args,
                          const std::vector<std::string>& env, std::chrono::seconds bound) {
  CliProcess process(args, env, std::nullopt, wrapper);
  return process.finish(bound);
}

CliResult run_cli_with_input(const std::vector<std::string>& args, const std::vector<std::string>& env,
                             const std::string& input, std::chrono::seconds bound) {
  // An empty input still makes a pipe, which ends at once, rather than /dev/null.
  CliProcess process(args, env, input);
  return process.finish(bound);
}

bool wait_udp_bound(int port, bool ipv6) {
  for (int i = 0; i < 1000; ++i) {
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in6 a6{};
    a6.sin6_family = AF_INET6;
    a6.sin6_port = htons(static_cast<std::uint16_t>(port));
    a6.sin6_addr = in6addr_loopback;
    // The port counts as held only when bind fails with EADDRINUSE, and errno is read before close
    // can change it. A bind that succeeds is undone at once, leaving the port free for the
    // receiver.
    const bool taken = (ipv6 ? ::bind(fd, reinterpret_cast<sockaddr*>(&a6), sizeof a6)
                             : ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a)) != 0 &&
                       errno == EADDRINUSE;
    ::close(fd);
    if (taken) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// "a\n\nb" gives "a", "" and "b"; "a\n" gives just "a", and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));  // an unended last line shows up too
  return lines;
}

std::vector<std::string> lines_but_request_total(const std::string& text) {
  std::vector<std::string> lines = lines_of(text);
  std::erase_if(lines, [](const std::string& l) { return l.rfind("Total # of Requests = ", 0) == 0; });
  return lines;
}

}  // namespace clitest
