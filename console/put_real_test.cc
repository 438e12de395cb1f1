/*
 * Tests PutReal through StdOut, down to the bytes that the fake system calls record. The tests
 * that expect output flush StdOut before comparing it, and each test starts and ends with
 * PendingIoError at 0.
 */
#include "console/put_real.h"

#include <string>

#include <gtest/gtest.h>

#include "console/pending_io_error.h"
#include "console/stream_output.h"
#include "console/text_stream.h"
#include "fpu/arithmetic.h"
#include "fpu/floating_point_unit.h"
#include "test_support/recording_system_calls.h"

namespace sphere::console {
namespace {

// Standard output recorded by a fake, on a freshly started stream.
class PutRealTest : public testing::Test {
 protected:
  void SetUp() override {
    fpu::FloatingPointSetUp();
    InitStreams();
    PendingIoError = 0;
  }
  void TearDown() override { PendingIoError = 0; }

  test::RecordingSystemCalls system_;
};

TEST_F(PutRealTest, ItemsOfOneStatementFollowEachOtherOnTheSameStream) {
  TTextStream& returned = PutReal(PutReal(StdOut, fpu::FromDouble(33.51032163829113), 7, 2), fpu::FromDouble(-1), 7, 2);
  EXPECT_EQ(&returned, &StdOut);
  FlushOutput(StdOut);
  EXPECT_EQ(system_.written, "  33.51  -1.00");
  EXPECT_EQ(PendingIoError, 0);
}

// The text is capped at 255 characters; the other 45 spaces come from the stream.
TEST_F(PutRealTest, AFieldWiderThan255IsPaddedInFull) {
  PutReal(StdOut, fpu::FromDouble(2), 300, 2);
  FlushOutput(StdOut);
  // "2.00" takes 4 of the 255 characters, so RealToText supplies 251 spaces, and 251 + 45 = 296.
  EXPECT_EQ(system_.written, std::string(296, ' ') + "2.00");
}

TEST_F(PutRealTest, AFailedWriteIsPendingAndNothingIsRaised) {
  system_.write_error = 112;
  TTextStream& returned = PutReal(StdOut, fpu::FromDouble(2), 300, 2);
  EXPECT_EQ(&returned, &StdOut);
  // No FlushOutput comes before this check: 300 characters already make the stream write during
  // PutReal.
  EXPECT_EQ(PendingIoError, 112);
  EXPECT_EQ(system_.written, "");
}

}  // namespace
}  // namespace sphere::console
