// A program that holds a secret leaves no core file: the command line with a
// community or a users file, and the window, crash without one, where the same
// command line holding no secret leaves one (the system writes core files).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "agents.h"

namespace {

namespace fs = std::filesystem;

struct Crash {
  bool dumped = false;      // the kernel says it wrote a core
  bool core_file = false;   // and a file named core* is there
};

std::size_t threads_of(pid_t pid) {
  std::error_code ec;
  std::size_t n = 0;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

// Starts `argv` in `dir` with core files allowed and the given environment,
// waits until it runs more than one thread (well past its first line), then
// ends it with SIGSEGV.
Crash crash(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    (void)::setrlimit(RLIMIT_CORE, &unlimited);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  Crash c;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (threads_of(pid) < 2 && std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ADD_FAILURE() << argv[0] << " ended before it was made to crash: " << status;
      return c;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGSEGV);
  ::waitpid(pid, &status, 0);
  c.dumped = WIFSIGNALED(status) && WCOREDUMP(status);
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().rfind("core", 0) == 0) c.core_file = true;
  }
  return c;
}

class CoreFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = "/tmp/browser-cores-XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    for (const char* sub : {"plain", "secret", "users", "window", "home"}) fs::create_directory(dir_ + "/" + sub);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(CoreFiles, NoCoreFileOfAProgramThatHoldsASecret) {
  const std::string cli = BROWSER_BINARY_DIR "/cli/snmp-browser-cli";
  const std::vector<std::string> listen{cli, "--listen", "--listen-address", "127.0.0.1", "--listen-port",
                                       std::to_string(testsupport::free_udp_port())};
  const std::vector<std::string> base{"LC_ALL=C", "HOME=" + dir_ + "/home", "XDG_STATE_HOME=" + dir_ + "/home"};
  const Crash plain = crash(listen, base, dir_ + "/plain");
  if (!plain.dumped) GTEST_SKIP() << "this system writes no core file of a crashed program (core_pattern, limits)";

  std::vector<std::string> with_secret = base;
  with_secret.push_back("SNMP_COMMUNITY=Core-secret-77");
  const Crash secret = crash(listen, with_secret, dir_ + "/secret");
  EXPECT_FALSE(secret.dumped);
  EXPECT_FALSE(secret.core_file);

  const std::string users = dir_ + "/home/users";
  std::ofstream(users) << "ops SHA1 Core-secret-88 None None\n";
  fs::permissions(users, fs::perms::owner_read | fs::perms::owner_write);
  std::vector<std::string> with_users = listen;
  with_users.insert(with_users.end(), {"--trap-users", users});
  const Crash receiver = crash(with_users, base, dir_ + "/users");
  EXPECT_FALSE(receiver.dumped);
  EXPECT_FALSE(receiver.core_file);

  std::vector<std::string> window_env = base;
  window_env.insert(window_env.end(), {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + dir_ + "/home",
                                       "XDG_CACHE_HOME=" + dir_ + "/home", "MIBDIRS=" + dir_ + "/home",
                                       "XDG_RUNTIME_DIR=" + dir_ + "/home"});
  const Crash window = crash({BROWSER_BINARY_DIR "/app/snmp-browser"}, window_env, dir_ + "/window");
  EXPECT_FALSE(window.dumped);
  EXPECT_FALSE(window.core_file);
}

}  // namespace
