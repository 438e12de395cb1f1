#include "platform/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace sphere::platform {
namespace {

struct ErrnoCase {
  int errno_value;
  uint32_t expected;
};

// The message table gives texts to 2, 3, 4, 5, 100, 101 and 106, so a wrong entry here
// makes the report lie; EIO above all must not become 5.
TEST(SystemErrorFromErrno, MapsEachErrnoToTheWindowsCodeOfTheSameMeaning) {
  const ErrnoCase cases[] = {
      {EBADF, 6},   {EACCES, 5},  {EPERM, 5},       {ENOENT, 2},   {ENOMEM, 8},
      {EINVAL, 87}, {ENOSPC, 112}, {EDQUOT, 112},   {EPIPE, 232},  {ECONNRESET, 64},
      {EFBIG, 223}, {EISDIR, 1},  {EIO, 1117},      {ENOTDIR, 31}, {EXDEV, 31},
      {0, 31},      {-1, 31},
  };
  for (const ErrnoCase& c : cases) {
    EXPECT_EQ(SystemErrorFromErrno(c.errno_value), c.expected) << "errno " << c.errno_value;
  }
}

}  // namespace
}  // namespace sphere::platform
