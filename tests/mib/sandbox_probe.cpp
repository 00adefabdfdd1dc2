// Enters the MIB reader's sandbox, then tries what the reader may do and what
// it must not, one line each: "allowed NAME" or "denied NAME: REASON".
//   sandbox_probe FILE-TO-READ FOLDER-TO-WRITE-IN
// Exit status 3 (and the reason) where this system takes no filter.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "sandbox.h"

namespace {

void report(const char* name, bool done) {
  const std::string line = std::string(done ? "allowed " : "denied ") + name +
                           (done ? std::string() : std::string(": ") + std::strerror(errno)) + "\n";
  if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string why;
  if (mib::reader::enter_sandbox(why) != mib::reader::Sandbox::filtered) {
    std::fprintf(stdout, "no filter: %s\n", why.c_str());
    return 3;
  }
  const std::string folder = argv[2];
  const int in = ::open(argv[1], O_RDONLY);
  char byte = 0;
  report("read a file", in >= 0 && ::read(in, &byte, 1) == 1);
  report("allocate memory", ::mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED);
  report("open a file to write", ::open((folder + "/written").c_str(), O_WRONLY | O_CREAT, 0600) >= 0);
  report("open a file to change", ::open(argv[1], O_RDWR) >= 0);
  report("make a folder", ::mkdir((folder + "/made").c_str(), 0700) == 0);
  report("make a link", ::symlink("/etc/passwd", (folder + "/link").c_str()) == 0);
  report("remove a file", ::unlink(argv[1]) == 0);
  report("open a socket", ::socket(AF_INET, SOCK_DGRAM, 0) >= 0);
  report("map executable memory",
         ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED);
  report("signal another process", ::kill(::getppid(), 0) == 0);
  char* const args[] = {const_cast<char*>("/bin/true"), nullptr};
  char* const env[] = {nullptr};
  report("run a program", ::execve("/bin/true", args, env) == 0);
  return 0;
}
