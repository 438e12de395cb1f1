#include "platform/write_signals.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "platform/coverage_counters.h"
#include "platform/real_system_calls.h"

namespace sphere::platform {
namespace {

// Writes one byte to fd through the stand-in and exits with the mapped code of the
// failure (2 when the write succeeded); a signal that kills the process fails the test.
[[noreturn]] void WriteOneByteAndExit(int fd) {
  RealSystemCalls calls;
  uint32_t written = 0;
  const bool ok = calls.WriteFile(fd + 1, reinterpret_cast<const uint8_t*>("x"), 1, written);
  ExitAfterCounters(ok ? 2 : static_cast<int>(calls.GetLastError()));
}

// In child processes: the signal dispositions and the limit are process-wide.
TEST(IgnoreWriteSignals, AWriteToAPipeWithoutReaderFailsInsteadOfKilling) {
  EXPECT_EXIT(
      {
        IgnoreWriteSignals();
        int fds[2];
        if (pipe(fds) != 0) _exit(1);
        close(fds[0]);
        WriteOneByteAndExit(fds[1]);
      },
      ::testing::ExitedWithCode(232), "");
}

TEST(IgnoreWriteSignals, AWritePastTheFileSizeLimitFailsInsteadOfKilling) {
  EXPECT_EXIT(
      {
        IgnoreWriteSignals();
        FILE* file = std::tmpfile();
        rlimit limit{};
        if (file == nullptr || getrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(1);
        limit.rlim_cur = 0;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(1);
        WriteOneByteAndExit(fileno(file));
      },
      ::testing::ExitedWithCode(223), "");
}

}  // namespace
}  // namespace sphere::platform
