#include "agents.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous bounds: the machine is shared and may be busy.
constexpr auto kStartBound = std::chrono::seconds(20);
// After this time stop_watched turns from a polite SIGTERM to SIGKILL.
constexpr auto kStopBound = std::chrono::seconds(5);
constexpr int kStartAttempts = 3;  // a new port each time, in case another process took it

// Sole owner of a descriptor, which it closes when it goes out of scope, also when an exception
// passes through. -1 means it holds none. It cannot be copied, as two owners would close the same
// number twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // The caller takes over the duty to close; the destructor then finds -1 and does nothing.
  int release() { int fd = fd_; fd_ = -1; return fd; }
  // The old descriptor is closed first, so never pass in the one already held.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// An unset or empty TMPDIR falls back to /tmp. The caller owns the directory and has to remove it.
std::string make_temp_dir(const char* tag) {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/browser-" + tag + "-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer with its
  // own terminator.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data()))
    throw std::runtime_error("cannot create a temporary directory " + templ + ": " + std::strerror(errno));
  return buf.data();
}

// A file that does not exist reads as an empty string. The start-up error messages rely on this
// when the agent never got as far as writing a log.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // A failed open is caught here too, since writing to a stream in a failed state leaves it
  // failed.
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Keeps the end, where a log shows its last error. A text of 5000 characters becomes "..." and the
// last 4000.
std::string tail(const std::string& text, std::size_t max = 4000) {
  return text.size() <= max ? text : "..." + text.substr(text.size() - max);
}

// The result points into the strings of argv, so argv must stay alive and unchanged while it is
// used. The final null pointer is the end mark that the exec family expects.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// The current environment with `overrides` ("NAME=value") replacing same-named entries.
std::vector<std::string> environment_with(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    // Whole names are compared, so an override "MIBS=" leaves a variable such as MIBSX alone. It
    // sets MIBS to empty and does not remove it.
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& o : overrides)
      if (o.substr(0, o.find('=')) == name) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

// The descriptors are only borrowed: spawn() duplicates them for the child and the caller still
// has to close its own.
struct SpawnIo {
  int stdin_fd = -1;            // -1: /dev/null
  int stdout_fd = -1;           // -1: /dev/null
  int stderr_fd = -1;           // -1: /dev/null
};

// Starts argv[0], looked up in PATH, and returns at once with the child's pid, which the caller
// has to reap. argv must not be empty.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const SpawnIo& io) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 gives the child a copy without the close-on-exec flag, so pipes opened with O_CLOEXEC
  // still arrive as its standard streams while the originals vanish at exec.
  auto wire = [&](int from, int to) {
    if (from >= 0)
      posix_spawn_file_actions_adddup2(&actions, from, to);
    else
      posix_spawn_file_actions_addopen(&actions, to, "/dev/null", to == 0 ? O_RDONLY : O_WRONLY, 0);
  };
  wire(io.stdin_fd, 0);
  wire(io.stdout_fd, 1);
  wire(io.stderr_fd, 2);

  // Own process group, so a Ctrl-C meant for the test runner reaches the agent
  // only through our destructor; signals back to defaults in the child.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  // The mask, default signals and group set above take effect only through these flags.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  auto args = c_argv(argv);
  auto envp = c_argv(env);
  pid_t pid = -1;
  // The pid doubles as the process group ID because the group was set to 0, and stop_watched needs
  // that to kill the group.
  int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns the error number and need not set errno.
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

// Follows the shell's convention for signals: a child killed by SIGKILL, number 9, gives 128 + 9 =
// 137.
int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// True (and *status set) once the child has exited.
bool reaped(pid_t pid, int* status) {
  pid_t r;
  do r = ::waitpid(pid, status, WNOHANG);
  while (r < 0 && errno == EINTR);
  // A result of 0 means the child still runs. ECHILD means there is nothing left to wait for and
  // counts as gone; *status then keeps what the caller put there.
  return r == pid || (r < 0 && errno == ECHILD);
}

// Runs argv under a small sh watchdog whose stdin is the read end of a "lifeline"
// pipe. The agent is the watchdog's child and gets SIGTERM as soon as the pipe's
// write end closes: when stop() closes it, or when the test process dies in any
// way, so a crashed test never leaves an agent running. The watchdog exits with
// the agent's exit code. The write end goes to *lifeline (close-on-exec).
pid_t spawn_watched(const std::vector<std::string>& argv, const std::vector<std::string>& env, SpawnIo io,
                    int* lifeline) {
  // The agent starts in the background before descriptor 3 exists, so it does not inherit the
  // pipe. The pipe is moved to 3 because a shell without job control gives background commands
  // /dev/null as stdin. The second background job blocks in read until end of file and then sends
  // SIGTERM. The main shell waits for the agent, ends that job and passes on the exit code.
  static const char* const kWatchdog =
      "\"$@\" </dev/null & p=$!\n"
      "exec 3<&0\n"
      "{ read line <&3; kill -TERM $p 2>/dev/null; } & w=$!\n"
      "exec 3<&-\n"
      "wait $p; rc=$?\n"
      "kill $w 2>/dev/null\n"
      "exit $rc\n";
  int fds[2];
  // Close-on-exec matters for the write end: a copy inherited by another child would keep the pipe
  // open and the agent running after the test closes its own.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  Fd read_end(fds[0]), write_end(fds[1]);
  // The last word becomes $0 of the script, so "$@" begins with the agent's program name.
  std::vector<std::string> wrapped{"/bin/sh", "-c", kWatchdog, "agent-watchdog"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  io.stdin_fd = read_end.get();
  // If this throws, both pipe ends are closed by their Fd and *lifeline is left untouched.
  pid_t pid = spawn(wrapped, env, io);
  *lifeline = write_end.release();
  return pid;
}

// Closes the lifeline, gives the agent kStopBound to go, then kills the whole
// process group (watchdog and agent) and reaps the watchdog.
void stop_watched(pid_t pid, int* lifeline) {
  // Closing the write end is the stop signal itself. It is done even when there is no pid, so that
  // the descriptor does not leak.
  if (*lifeline >= 0) ::close(*lifeline);
  *lifeline = -1;
  // Such a pid must not reach kill() below: -1 would address every process the user may signal,
  // and 0 the test's own group.
  if (pid <= 0) return;
  int status = 0;
  auto deadline = Clock::now() + kStopBound;
  while (Clock::now() < deadline) {
    if (reaped(pid, &status)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  // SIGKILL cannot be caught or ignored, so a blocking wait is acceptable here. It is repeated
  // when a signal interrupts it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The error_code form does not throw on a file system error, which suits the destructors that call
// this.
void remove_dir(const std::string& dir) {
  if (dir.empty()) return;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// ---- a hand-built SNMPv2c GetRequest for sysDescr.0, to see whether an agent answers

void ber_length(std::string& out, std::size_t n) {
  // Lengths below 128 take one byte. Longer ones take a byte of 0x80 plus the number of length
  // bytes, then the length with the highest byte first: 300 is 0x012C and becomes 82 01 2C.
  if (n < 0x80) {
    out += static_cast<char>(n);
    return;
  }
  std::string digits;
  while (n) {
    digits.insert(digits.begin(), static_cast<char>(n & 0xff));
    n >>= 8;
  }
  out += static_cast<char>(0x80 | digits.size());
  out += digits;
}

// Building from the inside out lets each level take the finished size of its body.
std::string ber_tlv(unsigned char tag, const std::string& body) {
  std::string out(1, static_cast<char>(tag));
  ber_length(out, body.size());
  return out + body;
}

std::string v2c_get_sysdescr(const std::string& community, std::uint32_t request_id) {
  std::string id;
  // Four bytes, highest first. The zero byte put in front later keeps an ID of 0x80000000 or more
  // from reading as negative: 0x1234567 is sent as 00 01 23 45 67.
  for (int shift = 24; shift >= 0; shift -= 8) id += static_cast<char>((request_id >> shift) & 0xff);
  // The length is given because the last byte is zero and would end a plain C string. The first
  // byte packs 1.3 as 40 * 1 + 3 = 0x2b.
  const std::string oid("\x2b\x06\x01\x02\x01\x01\x01\x00", 8);
  std::string binding = ber_tlv(0x30, ber_tlv(0x06, oid) + std::string("\x05\x00", 2));
  std::string pdu = ber_tlv(0x02, std::string(1, '\0') + id)  // positive INTEGER
                    + ber_tlv(0x02, std::string(1, '\0')) + ber_tlv(0x02, std::string(1, '\0'))
                    + ber_tlv(0x30, binding);
  // Version 1 stands for SNMPv2c on the wire, and tag 0xa0 marks a GetRequest.
  return ber_tlv(0x30, ber_tlv(0x02, std::string(1, '\1')) + ber_tlv(0x04, community) + ber_tlv(0xa0, pdu));
}

// `path` made an empty folder (a net-snmp program's persistent directory).
std::string empty_dir(const std::string& path) {
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

// Runs `start_once` up to kStartAttempts times (it takes a new port each
// time); when none starts, removes `dir` and throws what failed with the
// log's tail.
void start_with_attempts(const std::string& what, const std::string& dir,
                         const std::function<bool(std::string*)>& start_once,
                         const std::function<std::string()>& log) {
  std::string why;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (start_once(&why)) return;
  }
  std::string message = what + " did not start on 127.0.0.1: " + why + "\n--- log ---\n" + tail(log());
  remove_dir(dir);
  throw std::runtime_error(message);
}

// Waits until `ready` holds for the program spawned as `pid`, within the
// start bound. False, with the reason, when it exits first (pid is then -1)
// or the bound passes; the caller stops it.
bool wait_started(pid_t& pid, const std::string& name, int port, const std::function<bool()>& ready,
                  std::string* why) {
  const auto deadline = Clock::now() + kStartBound;
  while (Clock::now() < deadline) {
    int status = 0;
    if (reaped(pid, &status)) {
      *why = name + " exited with code " + std::to_string(exit_code_of(status)) + " (port " + std::to_string(port) + ")";
      pid = -1;
      return false;
    }
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // refused at once while not yet bound
  }
  *why = "no start on port " + std::to_string(port) + " within the start bound";
  return false;
}

// One Get with a 200 ms wait; true if any datagram came back from the port.
bool answers_v2c(int port, const std::string& community) {
  Fd sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Connecting a UDP socket limits reception to this peer and lets a refused port show up as an
  // error, so a port not yet bound need not cost the full wait.
  if (::connect(sock.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return false;
  std::string request = v2c_get_sysdescr(community, 0x1234567u);
  if (::send(sock.get(), request.data(), request.size(), 0) < 0) return false;
  pollfd p{sock.get(), POLLIN, 0};
  // A timeout and an error are treated alike, as the start loop simply asks again.
  if (::poll(&p, 1, 200) <= 0) return false;
  char buf[2048];
  ssize_t n = ::recv(sock.get(), buf, sizeof buf, 0);
  // The datagram must begin with a SEQUENCE tag. Request ID, error status and value are not looked
  // at, since a reply is enough to show that the agent is up.
  return n > 0 && static_cast<unsigned char>(buf[0]) == 0x30;
}

std::string source_dir() { return BROWSER_SOURCE_DIR; }

// The result refers into the list passed in, so that list must outlive it. The callers pass static
// ones.
const V3User& find_user(const std::vector<V3User>& users, const std::string& name) {
  for (const auto& u : users)
    if (u.name == name) return u;
  throw std::runtime_error("no test user named " + name);
}

// Turns "AES-192-C" into "aes192c". The cast to unsigned char is needed because tolower is
// undefined for other negative values than EOF.
std::string lower_no_dash(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '-') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// ---------------------------------------------------------------- helpers

int free_udp_port() {
  // Binding to port 0 lets the kernel choose, and getsockname reads its choice. The socket closes
  // on return, so another process may take the port before the agent does; the start loops try
  // again for that reason.
  Fd sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error(std::string("bind 127.0.0.1:0: ") + std::strerror(errno));
  socklen_t len = sizeof addr;
  if (::getsockname(sock.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error(std::string("getsockname: ") + std::strerror(errno));
  return ntohs(addr.sin_port);
}

std::string ipv6_loopback_missing() {
  Fd sock(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) return std::string("no IPv6 socket: ") + std::strerror(errno);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_loopback;
  if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return std::string("cannot bind [::1]: ") + std::strerror(errno);
  return {};
}

SilentPeer::SilentPeer(const std::string& host, int port) {
  sockaddr_in6 addr6{};
  sockaddr_in addr{};
  const bool ipv6 = ::inet_pton(AF_INET6, host.c_str(), &addr6.sin6_addr) == 1;
  if (!ipv6 && ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
    throw std::runtime_error("silent peer: not an address: " + host);
  addr6.sin6_family = AF_INET6;
  addr6.sin6_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  sockaddr* at = ipv6 ? reinterpret_cast<sockaddr*>(&addr6) : reinterpret_cast<sockaddr*>(&addr);
  socklen_t len = ipv6 ? sizeof addr6 : sizeof addr;
  fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0 || ::bind(fd_, at, len) != 0 || ::getsockname(fd_, at, &len) != 0) {
    const std::string why = std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("silent peer on " + host + ": " + why);
  }
  port_ = ntohs(ipv6 ? addr6.sin6_port : addr.sin_port);
}

SilentPeer::~SilentPeer() { ::close(fd_); }

// Empties the queue without blocking and returns the total since construction, not just the new
// arrivals. An empty datagram counts as well, as recv then returns 0.
int SilentPeer::datagrams() {
  char buffer[65536];
  while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) ++received_;
  return received_;
}

// n is compared with the total since construction, so an n of 0 or one already reached returns
// true at once.
bool SilentPeer::wait_datagrams(int n, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (datagrams() < n) {
    // The remaining time is worked out anew on each pass and a single poll is capped at 100 ms.
    // The poll result can be ignored because the loop condition counts again.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    (void)::poll(&p, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 100)));
  }
  return true;
}

// Runs a command to its end and returns its stdout. A non-zero exit is no exception: it shows only
// through exit_code. Without stderr_text the command's stderr goes to /dev/null.
std::string run_command(const std::vector<std::string>& argv, int* exit_code, std::string* stderr_text) {
  if (argv.empty()) throw std::runtime_error("run_command: empty argv");
  int out_pipe[2], err_pipe[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  Fd out_r(out_pipe[0]), out_w(out_pipe[1]);
  Fd err_r, err_w;
  if (stderr_text) {
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    err_r.reset(err_pipe[0]);
    err_w.reset(err_pipe[1]);
  }
  SpawnIo io;
  io.stdout_fd = out_w.get();
  io.stderr_fd = err_w.get();
  pid_t pid = spawn(argv, environment_with({}), io);
  // The parent's write ends must go now. While they stay open the reads below would never see end
  // of file.
  out_w.reset();
  err_w.reset();

  std::string out, err;
  std::vector<pollfd> fds;
  fds.push_back({out_r.get(), POLLIN, 0});
  if (stderr_text) fds.push_back({err_r.get(), POLLIN, 0});
  std::size_t open = fds.size();
  char buf[65536];
  // Both pipes are served together. Reading one to its end first could leave the child blocked on
  // the other once that is full.
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // A hang-up sets revents without POLLIN; the read then returns 0 and the entry is retired.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? out : err).append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors. The entry stays in place so that index 0 keeps meaning
        // stdout.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  // The exit status is collected after the pipes have ended, so a child with much output is not
  // waited for while it is blocked in a write.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (exit_code) *exit_code = exit_code_of(status);
  if (stderr_text) *stderr_text = err;
  return out;
}

// ---------------------------------------------------------------- users

std::string V3User::level() const {
  // These are the words that net-snmp's -l option takes.
  if (auth.empty()) return "noAuthNoPriv";
  return priv.empty() ? "authNoPriv" : "authPriv";
}

// Gives the options for net-snmp's command line tools without host or OIDs. Privacy options are
// added only inside the auth branch, which matches level().
std::vector<std::string> V3User::snmpcmd_args() const {
  std::vector<std::string> args{"-v3", "-l", level(), "-u", name};
  if (!auth.empty()) {
    args.insert(args.end(), {"-a", auth, "-A", auth_pass});
    if (!priv.empty()) args.insert(args.end(), {"-x", priv, "-X", priv_pass});
  }
  return args;
}

// The list is built once, on first use, and lives until the program ends, so references to its
// entries stay valid. It has 1 + 6 + 6 * 6 = 43 users.
const std::vector<V3User>& snmpd_users() {
  // Names: "noauth", "<auth>" and "<auth>_<priv>", lower case without dashes,
  // e.g. "sha256", "md5_aes192c". Pass phrases differ per user.
  static const std::vector<V3User> users = [] {
    const char* auths[] = {"MD5", "SHA", "SHA-224", "SHA-256", "SHA-384", "SHA-512"};
    const char* privs[] = {"DES", "AES", "AES-192", "AES-256", "AES-192-C", "AES-256-C"};
    std::vector<V3User> list;
    list.push_back({"noauth", "", "", "", ""});
    for (const char* a : auths) {
      std::string name = lower_no_dash(a);
      list.push_back({name, a, "auth-pass-" + name, "", ""});
    }
    for (const char* a : auths)
      for (const char* p : privs) {
        // "MD5" with "AES-192-C" gives the name md5_aes192c and the pass phrases
        // auth-pass-md5_aes192c and priv-pass-md5_aes192c.
        std::string name = lower_no_dash(a) + "_" + lower_no_dash(p);
        list.push_back({name, a, "auth-pass-" + name, p, "priv-pass-" + name});
      }
    return list;
  }();
  return users;
}

const V3User& snmpd_user(const std::string& name) { return find_user(snmpd_users(), name); }

const std::vector<V3User>& pysnmp_v3_users() {
  static const std::vector<V3User> users = [] {
    std::vector<V3User> list;
    for (const char* a : {"MD5", "SHA"})
      for (const char* p : {"3DES", "AES-192-C", "AES-256-C", "AES", "AES-192", "AES-256"}) {
        std::string name = "py_" + lower_no_dash(a) + "_" + lower_no_dash(p);
        list.push_back({name, a, "auth-pass-" + name, p, "priv-pass-" + name});
      }
    list.push_back({"py_noauth", "", "", "", ""});
    return list;
  }();
  return users;
}

const V3User& pysnmp_v3_user(const std::string& name) { return find_user(pysnmp_v3_users(), name); }

// ---------------------------------------------------------------- snmpd

SnmpdAgent::SnmpdAgent(SnmpdOptions options) : options_(std::move(options)), owner_(::getpid()) {
  dir_ = make_temp_dir("snmpd");
  start_with_attempts("snmpd", dir_, [this](std::string* why) { return start_once(why); }, [this] { return log(); });
}

SnmpdAgent::~SnmpdAgent() {
  // A forked child holds a copy of this object. Without this test its exit would stop the parent's
  // agent and delete the directory in use.
  if (::getpid() != owner_) return;
  stop();
  remove_dir(dir_);
}

std::string SnmpdAgent::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string SnmpdAgent::log() const { return read_file(dir_ + "/snmpd.log"); }

// Can be called again: after the first time both pid and lifeline are -1. The directory stays, so
// log() still works.
void SnmpdAgent::stop() {
  stop_watched(pid_, &lifeline_fd_);
  pid_ = -1;
}

bool SnmpdAgent::start_once(std::string* why) {
  port_ = free_udp_port();
  const std::string persist = empty_dir(dir_ + "/persist");

  std::ostringstream conf;
  conf << "# written by the test fixture; snmpd runs with -C so nothing else is read\n";
  conf << "sysDescr " << SnmpdAgent::kSysDescr << "\n";
  if (!options_.writable_system) {
    conf << "sysContact " << SnmpdAgent::kSysContact << "\n"
         << "sysName " << SnmpdAgent::kSysName << "\n"
         << "sysLocation " << SnmpdAgent::kSysLocation << "\n";
  }
  conf << "dontLogTCPWrappersConnects yes\n";
  std::string view_arg;
  if (options_.limited_view) {
    conf << "view testview included .1.3.6.1.2.1.1\n"
         << "view testview included .1.3.6.1.2.1.2\n";
    view_arg = " -V testview";
  }
  conf << "rocommunity " << options_.community << " 127.0.0.1" << view_arg << "\n";
  if (!options_.community_source.empty())
    conf << "rocommunity " << options_.community << " " << options_.community_source << view_arg << "\n";
  if (options_.ipv6) conf << "rocommunity6 " << options_.community << " ::1" << view_arg << "\n";
  for (const auto& u : options_.v3_users ? snmpd_users() : std::vector<V3User>{}) {
    conf << "createUser " << u.name;
    if (!u.auth.empty()) {
      conf << " " << u.auth << " " << u.auth_pass;
      if (!u.priv.empty()) conf << " " << u.priv << " " << u.priv_pass;
    }
    conf << "\n";
    const char* level = u.auth.empty() ? "noauth" : (u.priv.empty() ? "auth" : "priv");
    conf << "rouser " << u.name << " " << level << view_arg << "\n";
  }
  for (const auto& line : options_.extra_config) conf << line << "\n";
  write_file(dir_ + "/snmpd.conf", conf.str());

  const std::string logfile = dir_ + "/snmpd.log";
  std::vector<std::string> argv{"snmpd",
                                "-f",
                                "-C",
                                "-I",
                                "-smux",  // no SMUX listener on TCP 199
                                "-c",
                                dir_ + "/snmpd.conf",
                                "-Lf",
                                logfile,
                                "-p",
                                dir_ + "/snmpd.pid",
                                "--persistentDir=" + persist,
                                "udp:127.0.0.1:" + std::to_string(port_) +
                                    (options_.ipv6 ? ",udp6:[::1]:" + std::to_string(port_) : std::string())};
  for (const std::string& e : options_.endpoints) argv.back() += ",udp:" + e;
  // MIBS empty: no MIB modules to load (Debian ships none), so no warnings and a faster start.
  auto env = environment_with({"MIBS=", "SNMP_PERSISTENT_DIR=" + persist, "SNMPCONFPATH=" + dir_});
  try {
    pid_ = spawn_watched(argv, env, SpawnIo{}, &lifeline_fd_);
  } catch (const std::exception& e) {
    *why = e.what();
    return false;
  }

  if (wait_started(pid_, "snmpd", port_, [this] { return answers_v2c(port_, options_.community); }, why)) return true;
  stop();
  return false;
}

// ---------------------------------------------------------------- snmptrapd

SnmptrapdReceiver::SnmptrapdReceiver(std::vector<std::string> config)
    : config_(std::move(config)), owner_(::getpid()) {
  dir_ = make_temp_dir("snmptrapd");
  start_with_attempts("snmptrapd", dir_, [this](std::string* why) { return start_once(why); },
                      [this] { return log(); });
}

SnmptrapdReceiver::~SnmptrapdReceiver() {
  if (::getpid() != owner_) return;
  stop();
  remove_dir(dir_);
}

std::string SnmptrapdReceiver::log() const { return read_file(dir_ + "/snmptrapd.log"); }

bool SnmptrapdReceiver::wait_for(const std::string& text, int count, std::chrono::milliseconds bound) const {
  const auto deadline = Clock::now() + bound;
  for (;;) {
    const std::string now = log();
    int found = 0;
    for (std::size_t at = now.find(text); at != std::string::npos; at = now.find(text, at + 1)) ++found;
    if (found >= count) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void SnmptrapdReceiver::stop() {
  stop_watched(pid_, &lifeline_fd_);
  pid_ = -1;
}

bool SnmptrapdReceiver::start_once(std::string* why) {
  port_ = free_udp_port();
  const std::string persist = empty_dir(dir_ + "/persist");
  std::ostringstream conf;
  conf << "# written by the test fixture; snmptrapd runs with -C so nothing else is read\n";
  for (const auto& line : config_) conf << line << "\n";
  write_file(dir_ + "/snmptrapd.conf", conf.str());
  const std::string logfile = dir_ + "/snmptrapd.log";
  fs::remove(logfile);
  // It logs to its standard output (-Lo), which goes to the log file.
  std::vector<std::string> argv{"snmptrapd", "-f", "-Lo", "-C", "-c", dir_ + "/snmptrapd.conf", "-On",
                                "-p", dir_ + "/snmptrapd.pid", "--persistentDir=" + persist,
                                "udp:127.0.0.1:" + std::to_string(port_)};
  auto env = environment_with({"MIBS=", "SNMP_PERSISTENT_DIR=" + persist, "SNMPCONFPATH=" + dir_});
  Fd log_fd(::open(logfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  SpawnIo io;
  io.stdout_fd = log_fd.get();
  io.stderr_fd = log_fd.get();
  try {
    pid_ = spawn_watched(argv, env, io, &lifeline_fd_);
  } catch (const std::exception& e) {
    *why = e.what();
    return false;
  }
  // It says its version once its socket is bound.
  const auto ready = [this] { return log().find("NET-SNMP version") != std::string::npos; };
  if (wait_started(pid_, "snmptrapd", port_, ready, why)) return true;
  stop();
  return false;
}

// ---------------------------------------------------------------- pysnmp

PysnmpAgent::PysnmpAgent(const std::string& script, std::vector<std::string> args)
    : script_(script), args_(std::move(args)), owner_(::getpid()) {
  dir_ = make_temp_dir("pysnmp");
  start_with_attempts(script_, dir_, [this](std::string* why) { return start_once(why); }, [this] { return log(); });
}

PysnmpAgent::~PysnmpAgent() {
  // As with snmpd, only the process that started the agent may stop it and remove its files.
  if (::getpid() != owner_) return;
  stop();
  remove_dir(dir_);
}

std::string PysnmpAgent::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string PysnmpAgent::log() const { return read_file(dir_ + "/agent.log"); }

void PysnmpAgent::stop() {
  stop_watched(pid_, &lifeline_fd_);
  pid_ = -1;
  // The pipe is closed after the agent has ended, so the agent does not meet a broken stdout while
  // it shuts down.
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
  stdout_fd_ = -1;
}

bool PysnmpAgent::start_once(std::string* why) {
  port_ = free_udp_port();
  std::vector<std::string> argv{"/usr/bin/python3", agent_script(script_), "--port", std::to_string(port_)};
  argv.insert(argv.end(), args_.begin(), args_.end());

  int out_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  Fd out_r(out_pipe[0]), out_w(out_pipe[1]);
  // Append mode keeps the messages of earlier attempts for the final error text. If the open
  // fails, the descriptor is -1 and the agent's stderr goes to /dev/null.
  Fd log_fd(::open((dir_ + "/agent.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  SpawnIo io;
  io.stdout_fd = out_w.get();
  io.stderr_fd = log_fd.get();
  try {
    // Unbuffered, and no user site packages: the Debian pysnmp is the peer.
    pid_ = spawn_watched(argv, environment_with({"PYTHONUNBUFFERED=1", "PYTHONNOUSERSITE=1"}), io, &lifeline_fd_);
  } catch (const std::exception& e) {
    *why = e.what();
    return false;
  }
  // With our own write end open, an agent that dies early would not show as end of file and the
  // loop would wait out its whole bound.
  out_w.reset();

  // Wait for the line "READY". The scripts print nothing else to stdout, so the
  // pipe is simply kept open (never read again) until the agent is stopped.
  std::string seen;
  auto deadline = Clock::now() + kStartBound;
  while (Clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{out_r.get(), POLLIN, 0};
    // The deadline may pass between the loop test and this call. At least 1 ms is used because a
    // negative timeout would make poll wait forever.
    int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 1)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[256];
    ssize_t n = ::read(out_r.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // The watchdog shares the agent's stdout, so end of file means that it is finished too and the
    // wait for its exit code is short.
    if (n <= 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      *why = "the agent exited with code " + std::to_string(exit_code_of(status)) + " before READY";
      // Already reaped, so stop() must not signal this number.
      pid_ = -1;
      stop();
      return false;
    }
    seen.append(buf, static_cast<std::size_t>(n));
    // The line may arrive in pieces, hence the search in all the text so far. The newline makes
    // sure that it is complete.
    if (seen.find("READY\n") != std::string::npos) {
      // Without the release the pipe would close on return, and a later write by the agent would
      // fail.
      stdout_fd_ = out_r.release();
      return true;
    }
    // Ends the wait early for a script that floods stdout without ever getting ready.
    if (seen.size() > 4096) break;
  }
  *why = "no READY line within the start bound (stdout: " + tail(seen, 200) + ")";
  stop();
  return false;
}

ScriptedAgent::ScriptedAgent(const std::string& scenario, int objects)
    : PysnmpAgent("scripted_agent.py", {"--scenario", scenario, "--objects", std::to_string(objects)}) {}

namespace {
// NAME:AUTH:AUTHPASS:PRIV:PRIVPASS, as the pysnmp scripts take a user.
std::string user_arg(const V3User& u) {
  // Empty fields keep their colons, so "py_noauth" becomes "py_noauth::::". No field may itself
  // contain a colon.
  return u.name + ":" + u.auth + ":" + u.auth_pass + ":" + u.priv + ":" + u.priv_pass;
}

std::vector<std::string> v3_agent_args(const std::string& engine_id_hex) {
  // One "--user NAME:AUTH:AUTHPASS:PRIV:PRIVPASS" per user (empty fields for none).
  std::vector<std::string> args;
  for (const auto& u : pysnmp_v3_users()) {
    args.push_back("--user");
    args.push_back(user_arg(u));
  }
  // With an empty string the option is left out and the script decides on its engine ID.
  if (!engine_id_hex.empty()) args.insert(args.end(), {"--engine-id", engine_id_hex});
  return args;
}
}  // namespace

PysnmpV3Agent::PysnmpV3Agent(const std::string& engine_id_hex)
    : PysnmpAgent("v3_agent.py", v3_agent_args(engine_id_hex)) {}

std::string agent_script(const std::string& name) { return source_dir() + "/tests/support/agents/" + name; }

// Only builds the command line; run_command can execute it. The user is written as for the agent,
// so one V3User serves both ends.
std::vector<std::string> pysnmp_get_argv(int port, const V3User& user, const std::vector<std::string>& oids) {
  std::vector<std::string> argv{"/usr/bin/python3", agent_script("pysnmp_get.py"), "--port", std::to_string(port),
                                "--user", user_arg(user)};
  argv.insert(argv.end(), oids.begin(), oids.end());
  return argv;
}

// Walks with net-snmp's own tool and returns the OIDs in the order printed, as a reference to
// compare with. args holds the security options, host and start OID.
std::vector<std::string> snmpbulkwalk_oids(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"snmpbulkwalk", "-On"};
  argv.insert(argv.end(), args.begin(), args.end());
  int code = -1;
  const std::string out = run_command(argv, &code);
  // EXPECT lets the function go on after a failed walk, so the OIDs printed until then are still
  // returned.
  EXPECT_EQ(code, 0) << out;
  std::vector<std::string> oids;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".1.", 0) != 0) continue;  // continuation lines of long values
    // At the end of the MIB the tool prints this message behind an OID, which is not a result.
    if (line.find(" = No more variables") != std::string::npos) continue;
    // Drops the leading dot and the value: in ".1.3.6 = X" the separator is at 6, so 5 characters
    // from position 1 give "1.3.6".
    oids.push_back(line.substr(1, line.find(" = ") - 1));
  }
  return oids;
}

}  // namespace testsupport
