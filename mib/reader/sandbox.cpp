#include "sandbox.h"

#include <fcntl.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mib::reader {

namespace {

// Calls that read, map memory, look at files, wait on locks and end: what
// the library and the C runtime need to read a text and answer.
constexpr int kAllowed[] = {
    SCMP_SYS(read),        SCMP_SYS(pread64),       SCMP_SYS(readv),         SCMP_SYS(close),
    SCMP_SYS(fstat),       SCMP_SYS(newfstatat),    SCMP_SYS(statx),         SCMP_SYS(stat),
    SCMP_SYS(lstat),       SCMP_SYS(lseek),         SCMP_SYS(getdents64),    SCMP_SYS(readlink),
    SCMP_SYS(readlinkat),  SCMP_SYS(access),        SCMP_SYS(faccessat),     SCMP_SYS(faccessat2),
    SCMP_SYS(getcwd),      SCMP_SYS(fcntl),         SCMP_SYS(brk),           SCMP_SYS(munmap),
    SCMP_SYS(mremap),      SCMP_SYS(madvise),       SCMP_SYS(futex),         SCMP_SYS(getpid),
    SCMP_SYS(gettid),      SCMP_SYS(getrusage),     SCMP_SYS(getrlimit),     SCMP_SYS(prlimit64),
    SCMP_SYS(setrlimit),   SCMP_SYS(clock_gettime), SCMP_SYS(gettimeofday),  SCMP_SYS(time),
    SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(exit),        SCMP_SYS(exit_group),
    SCMP_SYS(getrandom),
};

}  // namespace

Sandbox enter_sandbox(std::string& why) {
  // Nothing it runs can gain rights (a set-user-ID program, file capabilities).
  (void)::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  // What is not allowed fails with EPERM: the library sees an error, as it
  // would from a file it may not read, and nothing happens.
  scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (filter == nullptr) {
    why = "no system-call filter can be made here";
    return Sandbox::no_filter;
  }
  bool ok = true;
  for (const int call : kAllowed) ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
  // Files are opened to read only.
  const scmp_datum_t kWriting = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
  ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                                SCMP_A2(SCMP_CMP_MASKED_EQ, kWriting, O_RDONLY)) == 0;
  ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(open), 1,
                                SCMP_A1(SCMP_CMP_MASKED_EQ, kWriting, O_RDONLY)) == 0;
  // The answer goes to standard output; standard error is /dev/null.
  for (const scmp_datum_t fd : {STDOUT_FILENO, STDERR_FILENO}) {
    ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, fd)) == 0;
    ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(writev), 1, SCMP_A0(SCMP_CMP_EQ, fd)) == 0;
  }
  // Memory, never executable.
  for (const int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)}) {
    ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
  }
  // A terminal check of the C library on its own streams.
  ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1, SCMP_A1(SCMP_CMP_EQ, TCGETS)) == 0;
  // abort() and a signal to itself (the CPU-time budget ends it with one).
  ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                                SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid()))) == 0;
  if (!ok) {
    ::seccomp_release(filter);
    why = "the system-call filter could not be built";
    return Sandbox::no_filter;
  }
  const int loaded = ::seccomp_load(filter);
  ::seccomp_release(filter);
  if (loaded != 0) {
    why = std::string("this system takes no system-call filter: ") + std::strerror(-loaded);
    return Sandbox::no_filter;
  }
  return Sandbox::filtered;
}

}  // namespace mib::reader
