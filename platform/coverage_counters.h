// How a process ends at once: _exit, or a signal raised with its default action. The
// coverage build's counters reach their files only at a normal exit: there these write
// them first. Every other build calls _exit and raise alone.
#pragma once

#include <signal.h>
#include <unistd.h>

#ifdef SPHERE_COVERAGE
#include <fcntl.h>
#include <sys/wait.h>

#include <cerrno>

extern "C" void __gcov_dump(void);
#endif

namespace sphere::platform {

#ifdef SPHERE_COVERAGE
// A forked child writes them, so that the process's own calls stay what the tests trace
// and script (strace follows no child): no call of the writing is injected a failure, and
// none takes a descriptor the process closed. _Fork, not fork: the fault path may come
// here from inside the C library's allocator, whose locks fork would take. The child's
// errors go nowhere: a run whose limits deny the writing (a file-size limit of 0) loses
// its counters, not its report's bytes.
inline void WriteCoverageCounters() noexcept {
  const pid_t writer = _Fork();
  if (writer == 0) {
    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0) dup2(nowhere, STDERR_FILENO);
    __gcov_dump();
    _exit(0);
  }
  if (writer < 0) {
    __gcov_dump();
    return;
  }
  while (waitpid(writer, nullptr, 0) < 0 && errno == EINTR) {
  }
}
#else
inline void WriteCoverageCounters() noexcept {}
#endif

// _exit.
[[noreturn]] inline void ExitAfterCounters(int exit_code) noexcept {
  WriteCoverageCounters();
  _exit(exit_code);
}

// raise, for a signal whose action is the default, one that ends the process.
inline int RaiseAfterCounters(int signal_number) noexcept {
  WriteCoverageCounters();
  return raise(signal_number);
}

}  // namespace sphere::platform
