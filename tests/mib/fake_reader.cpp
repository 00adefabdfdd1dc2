// A stand-in for snmp-browser-mib-reader that speaks its format and fails on
// purpose, by the start of the name of the file it is asked to read:
//   crash-...    dies of SIGSEGV while reading it
//   hang-...     waits for ever (no CPU time used)
//   spin-...     loops for ever
//   memory-...   allocates under the request's memory limit until that fails
//   garbage-...  writes bytes that are no record
//   quit-...     ends without a result
//   env-...      dies of SIGSEGV when its environment holds anything but
//                PATH, LC_ALL and HOME
// Any other file gives one object, MODULE::fakeObject, at
// 1.3.6.1.4.1.99988.<the file's place in the request>.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "mib/records.h"

extern char** environ;

namespace {

void write_all(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) _exit(5);
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main() {
  std::string input;
  char buf[65536];
  for (ssize_t n; (n = ::read(STDIN_FILENO, buf, sizeof buf)) > 0;) input.append(buf, static_cast<std::size_t>(n));
  const auto request = mib::records::decode_request(input);
  if (!request) return 2;
  write_all(mib::records::header());
  for (std::uint32_t i = 0; i < request->files.size(); ++i) {
    const auto& file = request->files[i];
    write_all(mib::records::encode_begin(i));
    const std::string name = std::filesystem::path(file.path).filename().string();
    const auto is = [&](const char* start) { return name.rfind(start, 0) == 0; };
    if (is("crash-")) ::raise(SIGSEGV);
    if (is("hang-")) {
      for (;;) ::pause();
    }
    if (is("spin-")) {
      std::atomic<unsigned long> n{0};
      for (;;) n.fetch_add(1, std::memory_order_relaxed);
    }
    if (is("memory-")) {
      const rlimit r{request->memory_bytes, request->memory_bytes};
      ::setrlimit(RLIMIT_AS, &r);
      std::vector<std::vector<char>> eaten;
      for (;;) eaten.emplace_back(1u << 20, 'x');  // ends in std::bad_alloc
    }
    if (is("garbage-")) {
      write_all("\x7Fno record at all");
      return 0;
    }
    if (is("quit-")) return 0;
    if (is("env-")) {
      for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("PATH=", 0) != 0 && entry.rfind("LC_ALL=", 0) != 0 && entry.rfind("HOME=", 0) != 0)
          ::raise(SIGSEGV);
      }
    }
    mib::records::FileResult result;
    result.path = file.path;
    mib::Node node;
    node.module = file.modules.empty() ? "FAKE-MIB" : file.modules.front();
    node.name = "fakeObject";
    node.oid = {1, 3, 6, 1, 4, 1, 99988, i + 1};
    node.kind = mib::Kind::scalar;
    node.syntax = "Integer32";
    result.nodes.push_back(node);
    result.modules.push_back({node.module, false});
    write_all(mib::records::encode_result(i, result));
  }
  write_all(mib::records::encode_end());
  return 0;
}
