/*
 * Checks the ignored signal through PosixSystemCalls on a real pipe.
 */
#include "platform/broken_pipe.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix_system_calls.h"

namespace sphere::platform {
namespace {

// In a child process: the signal disposition is process-wide.
TEST(IgnoreBrokenPipeSignal, AWriteToAPipeWithoutReaderFailsInsteadOfKilling) {
  // Exit code 1 means no pipe, 2 a write that succeeded, otherwise the last error; death by
  // SIGPIPE fails the match too. The handle is the descriptor plus one.
  EXPECT_EXIT(
      {
        IgnoreBrokenPipeSignal();
        int fds[2];
        if (pipe(fds) != 0) _exit(1);
        close(fds[0]);
        PosixSystemCalls calls;
        uint32_t written = 0;
        const bool ok = calls.WriteFile(fds[1] + 1, reinterpret_cast<const uint8_t*>("x"), 1, written);
        _exit(ok ? 2 : static_cast<int>(calls.GetLastError()));
      },
      ::testing::ExitedWithCode(232), "");
}

}  // namespace
}  // namespace sphere::platform
