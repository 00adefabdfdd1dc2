#include "reader_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <map>
#include <mutex>

#include "platform/files.h"
#include "platform/process.h"
#include "reader_exit.h"
#include "repair.h"

namespace mib::detail {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The reader writes no more than this for one run.
constexpr std::size_t kMaxOutput = 1u << 30;
// Time for the reader to start and take its request.
constexpr std::chrono::seconds kStartTime{30};
constexpr char kWorkPrefix[] = "snmp-browser-mib-";

// The readers running now, with their work folders: stopped and removed at exit.
struct Running {
  std::mutex mutex;
  std::map<pid_t, std::string> readers;
  std::map<std::string, int> dirs;  // folders, also while no reader runs in them
};
Running& running() {
  static Running* r = [] {
    std::atexit(stop_readers);
    return new Running;  // outlives every thread that may still use it at exit
  }();
  return *r;
}

void remove_dir(const std::string& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The work folder of one run: <tmp>/snmp-browser-mib-<pid>-XXXXXX, private.
std::string make_work_dir() {
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  std::string dir = (tmp / (kWorkPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (::mkdtemp(dir.data()) == nullptr) return {};
  Running& r = running();
  std::lock_guard lock(r.mutex);
  r.dirs.emplace(dir, 0);
  return dir;
}

void drop_work_dir(const std::string& dir) {
  remove_dir(dir);
  Running& r = running();
  std::lock_guard lock(r.mutex);
  r.dirs.erase(dir);
}

std::string failure_text(const std::string& why) { return "MIB parser failed (" + why + ")"; }

// How one run of the reader went.
struct RunResult {
  std::size_t done = 0;      // files with a result, from the first of the batch on
  bool started = false;      // the reader took the request and began the first file
  bool stopped_in = false;   // it ended while reading file `done`
  std::string failure;       // why: "crash", "time-out" or "memory"; or why it could not run
  std::vector<records::FileResult> results;
};

bool send_all(int fd, const std::string& bytes, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd, POLLOUT, 0};
      (void)::poll(&p, 1, static_cast<int>(left));
      continue;
    }
    return false;
  }
  return true;
}

pid_t spawn(const std::string& program, int in_fd, int out_fd, std::string& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Signals as a new program expects them, whatever this process blocks or
  // ignores; a process group of its own, so that Ctrl+C at a terminal reaches
  // only this process, which stops the reader itself.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  // None of this process's variables: they may hold a community or a pass
  // phrase (SNMP_COMMUNITY, ...), and the reader needs none of them.
  std::vector<std::string> env_text = platform::child_environment();
  // The MIB library reads HOME/.smirc, and looks the user up without one: a
  // home that does not exist keeps it to the request.
  env_text.push_back("HOME=/nonexistent");
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    error = std::strerror(rc);
    return -1;
  }
  return pid;
}

RunResult run_once(const std::string& program, const records::ReaderRequest& request_template,
                   const std::vector<records::ReaderRequest::File>& files, const ReaderLimits& limits) {
  RunResult out;
  const std::string dir = make_work_dir();
  if (dir.empty()) {
    out.failure = std::string("no temporary folder: ") + std::strerror(errno);
    return out;
  }
  records::ReaderRequest request = request_template;
  request.work_dir = dir;
  request.files = files;
  const std::string request_bytes = records::encode(request);

  int in[2] = {-1, -1};
  int pipe_out[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 || ::pipe2(pipe_out, O_CLOEXEC) != 0) {
    out.failure = std::strerror(errno);
    for (int fd : {in[0], in[1], pipe_out[0], pipe_out[1]}) {
      if (fd >= 0) ::close(fd);
    }
    drop_work_dir(dir);
    return out;
  }
  std::string error;
  pid_t pid = -1;
  {
    // Registered before the start, so that an exit meanwhile still stops it.
    Running& r = running();
    std::lock_guard lock(r.mutex);
    pid = spawn(program, in[1], pipe_out[1], error);
    if (pid > 0) r.readers.emplace(pid, dir);
  }
  ::close(in[1]);
  ::close(pipe_out[1]);
  if (pid <= 0) {
    ::close(in[0]);
    ::close(pipe_out[0]);
    drop_work_dir(dir);
    out.failure = "the MIB reader " + program + " could not be started: " + error;
    return out;
  }

  const auto wall = std::max(limits.time * 2, std::chrono::milliseconds(200));
  auto deadline = Clock::now() + kStartTime;
  bool killed = false;
  const auto kill_reader = [&] {
    if (!killed) ::kill(pid, SIGKILL);
    killed = true;
  };
  if (!send_all(in[0], request_bytes, deadline)) kill_reader();
  ::close(in[0]);

  records::StreamDecoder decoder;
  bool timed_out = false, malformed = false, ended = false;
  std::size_t total = 0;
  bool in_file = false;
  char buf[65536];
  while (!killed) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timed_out = true;
      kill_reader();
      break;
    }
    pollfd p{pipe_out[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = ::read(pipe_out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the reader ended, or closed its output
    total += static_cast<std::size_t>(n);
    if (total > kMaxOutput) {
      malformed = true;
      kill_reader();
      break;
    }
    decoder.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    for (auto state = decoder.next(); state != records::StreamDecoder::State::more; state = decoder.next()) {
      if (state == records::StreamDecoder::State::malformed) {
        malformed = true;
        break;
      }
      if (state == records::StreamDecoder::State::done) break;
      const records::ReaderEvent& e = decoder.event();
      if (e.kind == records::ReaderEvent::Kind::begin) {
        if (in_file || e.file != out.done || e.file >= files.size()) {
          malformed = true;
          break;
        }
        in_file = true;
        out.started = true;
        deadline = Clock::now() + wall;
      } else if (e.kind == records::ReaderEvent::Kind::result) {
        if (!in_file || e.file != out.done || e.result.path != files[out.done].path) {
          malformed = true;
          break;
        }
        out.results.push_back(e.result);
        ++out.done;
        in_file = false;
      } else {
        ended = out.done == files.size();
        malformed = !ended;
        break;
      }
    }
    if (malformed) kill_reader();
    if (malformed || ended) break;
  }
  ::close(pipe_out[0]);
  if (!ended && !killed) {
    // The output closed or failed before the end: whatever the reader is
    // doing, it is of no more use.
    kill_reader();
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  {
    Running& r = running();
    std::lock_guard lock(r.mutex);
    r.readers.erase(pid);
  }
  drop_work_dir(dir);
  if (ended) return out;

  if (!out.started) {
    // Nothing begun: the reader itself is unusable here.
    out.failure = timed_out ? "the MIB reader did not start in time" : "the MIB reader ended at its start";
    return out;
  }
  out.stopped_in = in_file;
  if (!in_file) {
    // Between two files: the next one never began. Read it again in a new run.
    out.failure.clear();
    return out;
  }
  const bool used_memory = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024 >= limits.memory / 2;
  if (timed_out || (WIFEXITED(status) && WEXITSTATUS(status) == reader::kExitTime) ||
      (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
    out.failure = "time-out";
  } else if ((WIFEXITED(status) && WEXITSTATUS(status) == reader::kExitMemory) ||
             (WIFSIGNALED(status) && used_memory)) {
    out.failure = "memory";
  } else {
    out.failure = "crash";
  }
  return out;
}

}  // namespace

namespace {

std::vector<ReadOutcome> read_each(const std::string& program,
                                   const std::vector<records::ReaderRequest::Module>& modules,
                                   const std::vector<records::ReaderRequest::File>& files,
                                   const ReaderLimits& limits, const std::string& builtin_dir) {
  std::vector<ReadOutcome> outcomes(files.size());
  records::ReaderRequest request;
  request.modules = modules;
  request.builtin_dir = builtin_dir;
  request.cpu_seconds = static_cast<std::uint32_t>(std::max<long long>(1, (limits.time.count() + 999) / 1000));
  request.memory_bytes = limits.memory;

  std::size_t next = 0;
  std::size_t restarts = 0;
  while (next < files.size()) {
    const std::vector<records::ReaderRequest::File> batch(files.begin() + static_cast<std::ptrdiff_t>(next),
                                                          files.end());
    RunResult run = run_once(program, request, batch, limits);
    for (std::size_t i = 0; i < run.results.size(); ++i) {
      outcomes[next + i].state = ReadOutcome::State::read;
      outcomes[next + i].result = std::move(run.results[i]);
    }
    next += run.done;
    if (next >= files.size()) break;
    if (!run.started) {
      // Not a fault of any file: every file left says so, and none is kept.
      for (std::size_t i = next; i < files.size(); ++i) {
        outcomes[i].state = ReadOutcome::State::not_run;
        outcomes[i].result.path = files[i].path;
        outcomes[i].result.problems.push_back({files[i].path, 0, "not read: " + run.failure, ProblemKind::not_loaded, {}});
      }
      break;
    }
    if (!run.stopped_in) {
      // Ended between two files: go on in a new run, a bounded number of times.
      if (++restarts > files.size()) {
        outcomes[next].state = ReadOutcome::State::parser_failed;
        outcomes[next].result.path = files[next].path;
        outcomes[next].result.problems.push_back(
            {files[next].path, 0, failure_text("crash"), ProblemKind::not_loaded, {}});
        ++next;
      }
      continue;
    }
    // The parser failed on file `next`. A crash may come from walking what it
    // built of a module it broke off in: once more, leaving such modules out.
    ReadOutcome& failed = outcomes[next];
    records::ReaderRequest::File careful = files[next];
    careful.careful = true;
    if (run.failure == "crash" && !files[next].careful) {
      RunResult again = run_once(program, request, {careful}, limits);
      if (again.done == 1) {
        failed.state = ReadOutcome::State::read;
        failed.result = std::move(again.results.front());
        ++next;
        continue;
      }
    }
    failed.state = ReadOutcome::State::parser_failed;
    failed.result = records::FileResult{};
    failed.result.path = files[next].path;
    failed.result.problems.push_back({files[next].path, 0, failure_text(run.failure), ProblemKind::not_loaded, {}});
    // A file read after it that imports its modules finds them missing, rather
    // than making the parser fail on them once more.
    std::erase_if(request.modules,
                  [&](const records::ReaderRequest::Module& m) { return m.path == files[next].path; });
    ++next;
  }
  return outcomes;
}

// How much of a file's modules the parser gave up on: modules not loaded, and
// modules read in part.
std::size_t given_up(const records::FileResult& result, const records::ReaderRequest::File& file) {
  std::size_t n = 0;
  for (const Problem& p : result.problems) {
    const bool ours = std::find(file.modules.begin(), file.modules.end(), p.module) != file.modules.end();
    if (!ours) continue;
    if (p.kind == ProblemKind::not_loaded || p.message.rfind(p.module + " read in part: ", 0) == 0) ++n;
  }
  return n;
}

// The text of a file, unless it is larger than a MIB file is read (or no
// regular file: a FIFO put in its place is not waited on).
std::optional<std::string> small_text(const std::string& path) {
  constexpr std::size_t kMost = 8u << 20;
  std::string text, why;
  if (!platform::read_file(path, kMost, text, why)) return std::nullopt;
  return text;
}

// A result read from `copy` as the result of `original`.
void as_read_from(records::FileResult& result, const std::string& copy, const std::string& original) {
  if (result.path == copy) result.path = original;
  for (Problem& p : result.problems) {
    if (p.file == copy) p.file = original;
  }
  for (records::Dependency& d : result.dependencies) {
    if (d.path == copy) d.path = original;
  }
}

}  // namespace

std::vector<ReadOutcome> read_files(const std::string& program,
                                    const std::vector<records::ReaderRequest::Module>& modules,
                                    const std::vector<records::ReaderRequest::File>& files,
                                    const ReaderLimits& limits, const std::string& builtin_dir) {
  std::vector<ReadOutcome> outcomes = read_each(program, modules, files, limits, builtin_dir);

  // A file with a module the parser gave up on is read once more from a copy
  // of its text with the common vendor mistakes repaired (repair.h), and kept
  // so where that loads more; each repair is a warning of its module.
  struct Copy {
    std::size_t file;
    std::string path;
    std::vector<TextRepair> repairs;
  };
  std::vector<Copy> copies;
  std::string dir;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (outcomes[i].state != ReadOutcome::State::read || given_up(outcomes[i].result, files[i]) == 0) continue;
    const auto text = small_text(files[i].path);
    if (!text) continue;
    RepairedText repaired = repair_vendor_mistakes(*text);
    if (repaired.repairs.empty()) continue;
    if (dir.empty()) dir = make_work_dir();
    if (dir.empty()) break;
    const std::string sub = dir + "/" + std::to_string(copies.size());
    std::error_code ec;
    fs::create_directory(sub, ec);
    const std::string path = sub + "/" + fs::path(files[i].path).filename().string();
    std::ofstream out(path, std::ios::binary);
    out << repaired.text;
    if (ec || !out.flush()) continue;
    copies.push_back({i, path, std::move(repaired.repairs)});
  }
  if (copies.empty()) {
    if (!dir.empty()) drop_work_dir(dir);
    return outcomes;
  }
  // Imports of the repaired modules find the copies (the first place named wins).
  std::vector<records::ReaderRequest::Module> repaired_modules;
  std::map<std::string, std::string> copy_of;  // original path -> copy
  std::vector<records::ReaderRequest::File> again;
  for (const Copy& c : copies) {
    copy_of[files[c.file].path] = c.path;
    for (const std::string& m : files[c.file].modules) repaired_modules.push_back({m, c.path});
    records::ReaderRequest::File f = files[c.file];
    f.path = c.path;
    again.push_back(std::move(f));
  }
  repaired_modules.insert(repaired_modules.end(), modules.begin(), modules.end());
  // The files that imported a repaired module are read again with it too.
  std::vector<std::size_t> importers;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (copy_of.count(files[i].path) != 0 || outcomes[i].state != ReadOutcome::State::read) continue;
    for (const records::Dependency& d : outcomes[i].result.dependencies) {
      if (d.from == records::Dependency::From::file && copy_of.count(d.path) != 0) {
        importers.push_back(i);
        again.push_back(files[i]);
        break;
      }
    }
  }
  std::vector<ReadOutcome> second = read_each(program, repaired_modules, again, limits, builtin_dir);
  std::set<std::string> accepted;  // the originals whose copies are kept
  for (std::size_t k = 0; k < copies.size(); ++k) {
    const Copy& c = copies[k];
    ReadOutcome& o = second[k];
    const std::string& original = files[c.file].path;
    if (o.state != ReadOutcome::State::read) continue;
    as_read_from(o.result, c.path, original);
    for (records::Dependency& d : o.result.dependencies) {
      if (const auto it = std::find_if(copy_of.begin(), copy_of.end(), [&](const auto& e) { return e.second == d.path; });
          it != copy_of.end()) {
        d.path = it->first;
      }
    }
    ReadOutcome& first = outcomes[c.file];
    const bool better = given_up(o.result, files[c.file]) < given_up(first.result, files[c.file]) ||
                        o.result.nodes.size() > first.result.nodes.size();
    if (!better) continue;
    std::vector<Problem> repairs;
    for (const TextRepair& r : c.repairs) {
      repairs.push_back({original, r.line, r.module + " repaired: " + r.what, ProblemKind::warning, r.module});
    }
    o.result.problems.insert(o.result.problems.begin(), repairs.begin(), repairs.end());
    first = std::move(o);
    accepted.insert(original);
  }
  for (std::size_t k = 0; k < importers.size(); ++k) {
    ReadOutcome& o = second[copies.size() + k];
    if (o.state != ReadOutcome::State::read) continue;
    bool uses_kept = false;
    for (records::Dependency& d : o.result.dependencies) {
      for (const auto& [original, copy] : copy_of) {
        if (d.path == copy) d.path = original;
      }
      uses_kept = uses_kept || accepted.count(d.path) != 0;
    }
    if (uses_kept) outcomes[importers[k]] = std::move(o);
  }
  drop_work_dir(dir);
  return outcomes;
}

void stop_readers() {
  Running& r = running();
  std::lock_guard lock(r.mutex);
  for (const auto& [pid, dir] : r.readers) ::kill(pid, SIGKILL);
  for (const auto& [dir, unused] : r.dirs) remove_dir(dir);
}

void remove_stale_work_dirs() {
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  if (ec) return;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kWorkPrefix, 0) != 0) continue;
    struct stat st{};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    const std::string rest = name.substr(sizeof kWorkPrefix - 1);
    const std::size_t dash = rest.find('-');
    bool stale = false;
    if (dash != std::string::npos && dash > 0 && rest.find_first_not_of("0123456789") == dash) {
      // Ours: stale once the process that made it is gone.
      const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
      stale = pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    } else {
      // Made by an earlier version, which named no process: stale after an hour.
      std::error_code tec;
      const auto when = fs::last_write_time(it->path(), tec);
      stale = !tec && now - when > std::chrono::hours(1);
    }
    if (stale) remove_dir(it->path().string());
  }
}

}  // namespace mib::detail
