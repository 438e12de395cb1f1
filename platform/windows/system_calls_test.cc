// What the Windows twin does beyond what both promise (platform/system_calls_test.cc):
// Windows' own error codes, passed on unmapped.
#include "platform/real_system_calls.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "test_support/native_handles.h"

namespace sphere::platform {
namespace {

// No mapping: the code is the one Windows gives for a pipe whose reader has gone.
TEST(WindowsSystemCalls, APipeWhoseReaderHasGoneFailsTheWriteWithNoData) {
  RealSystemCalls calls;
  test::Pipe pipe;
  pipe.reader.Close();
  uint32_t written = 0;
  EXPECT_FALSE(calls.WriteFile(pipe.writer.handle(), reinterpret_cast<const uint8_t*>("zadejte r:"), 10, written));
  EXPECT_EQ(calls.GetLastError(), static_cast<uint32_t>(ERROR_NO_DATA));
}

}  // namespace
}  // namespace sphere::platform
