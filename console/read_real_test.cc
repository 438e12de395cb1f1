#include "console/read_real.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "console/pending_io_error.h"
#include "console/stream_input.h"
#include "console/text_stream.h"
#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"
#include "test_support/expect_fault.h"
#include "test_support/extended_values.h"
#include "test_support/recording_system_calls.h"

namespace sphere::console {
namespace {

using fpu::MakeExtended;

using test::kZero;

// Standard input scripted with the given bytes, on a freshly started stream.
class ReadRealTest : public testing::Test {
 protected:
  void SetUp() override {
    fpu::FloatingPointSetUp();
    InitStreams();
    PendingIoError = 0;
  }
  void TearDown() override { PendingIoError = 0; }

  // What the stream still holds up to the end of input.
  static std::string Rest() {
    std::string rest;
    for (NextCharResult next = NextChar(StdIn); !next.end; next = NextChar(StdIn)) rest += static_cast<char>(next.byte);
    return rest;
  }

  test::RecordingSystemCalls system_;
};

struct ReadCase {
  std::string input;
  fpu::Extended value;
  int32_t pending;
  std::string rest;  // the bytes left in the stream after the call
};

TEST_F(ReadRealTest, TakesOneTokenAndLeavesWhatEndedIt) {
  const fpu::Extended ten_to_63 = MakeExtended(false, 0x40D0, 0x9B934C3B330C8578);
  const std::string sixty_four = "1" + std::string(63, '0');
  const ReadCase cases[] = {
      {"2\r\n", MakeExtended(false, 0x4000, 0x8000000000000000), 0, "\r\n"},
      {"  2.5  \r\n", MakeExtended(false, 0x4000, 0xA000000000000000), 0, "  \r\n"},
      {"\r\n\n7\r\n", MakeExtended(false, 0x4001, 0xE000000000000000), 0, "\r\n"},
      {"-0\n", MakeExtended(true, 0, 0), 0, "\n"},
      {"12", MakeExtended(false, 0x4002, 0xC000000000000000), 0, ""},
      {"0.1 0.2\n", MakeExtended(false, 0x3FFB, 0xCCCCCCCCCCCCCCCD), 0, " 0.2\n"},
      // A token of 64 characters ends at a blank, a line end, byte 26 or the end of input.
      {sixty_four + " 5\n", ten_to_63, 0, " 5\n"},
      {sixty_four + "\r\n", ten_to_63, 0, "\r\n"},
      {sixty_four + std::string("\0\n", 2), ten_to_63, 0, std::string("\0\n", 2)},
      {sixty_four + "\x1a" "5\n", ten_to_63, 0, ""},
      {sixty_four, ten_to_63, 0, ""},
      // A 65th token character makes it too long: 106, and that character stays unread.
      {sixty_four + "0\n", kZero, 106, "0\n"},
      {sixty_four + "x\n", kZero, 106, "x\n"},
      {sixty_four + "\x80\n", kZero, 106, "\x80\n"},
      {std::string(70, 'x') + "\n", kZero, 106, "xxxxxx\n"},
      // Rejected before any conversion: the first 64 characters alone would overflow.
      {std::string(58, '0') + "1e4933" + "5\n", kZero, 106, "5\n"},
      // TAB, NUL and every other control byte end a token like a space.
      {"3\t4\r\n", MakeExtended(false, 0x4000, 0xC000000000000000), 0, "\t4\r\n"},
      {std::string("42\0 9\n", 6), MakeExtended(false, 0x4004, 0xA800000000000000), 0, std::string("\0 9\n", 4)},
      {"5\x1a" "7\n", MakeExtended(false, 0x4001, 0xA000000000000000), 0, ""},
      // The end of input before any token is a zero, without a code.
      {"", kZero, 0, ""},
      {" \r\n\t\n", kZero, 0, ""},
      {"0e5120\n", kZero, 0, "\n"},
      {"-1e-6000\n", MakeExtended(true, 0, 0), 0, "\n"},
      // A malformed token is consumed; the value is its digits so far.
      {"abc def\n", kZero, 106, " def\n"},
      {"1,5\n", MakeExtended(false, 0x3FFF, 0x8000000000000000), 106, "\n"},
      {"1\x80\n", MakeExtended(false, 0x3FFF, 0x8000000000000000), 106, "\n"},
      {"\xC4\x8D\n", kZero, 106, "\n"},
      {"-\n", kZero, 106, "\n"},
      {"1e+ 5\n", MakeExtended(false, 0x3FFF, 0x8000000000000000), 106, " 5\n"},
  };
  for (const ReadCase& c : cases) {
    SetUp();
    test::RecordingSystemCalls system;
    system.AddInput(c.input);
    const fpu::Extended value = ReadReal(StdIn);
    const std::string shown = testing::PrintToString(c.input);
    EXPECT_EQ(value, c.value) << shown << ": got " << std::hex << value.sign_exponent << ' ' << value.significand;
    EXPECT_EQ(PendingIoError, c.pending) << shown;
    EXPECT_EQ(Rest(), c.rest) << shown;
  }
}

TEST_F(ReadRealTest, Code106ReplacesAPendingCodeAndSuccessLeavesItAlone) {
  system_.AddInput("abc 2\n");
  PendingIoError = 5;
  ReadReal(StdIn);
  EXPECT_EQ(PendingIoError, 106);

  PendingIoError = 5;
  EXPECT_EQ(ReadReal(StdIn), MakeExtended(false, 0x4000, 0x8000000000000000));
  EXPECT_EQ(PendingIoError, 5);
}

TEST_F(ReadRealTest, AFailedReadIsTheEndOfInputWithTheReadsCode) {
  system_.AddReadFailure(1117);
  EXPECT_EQ(ReadReal(StdIn), kZero);
  EXPECT_EQ(PendingIoError, 1117);
}

TEST_F(ReadRealTest, OverflowEscapesAfterTheTokenIsConsumed) {
  for (const char* input : {"1e4933\r\n", "1e5119\r\n", "-1e4933\r\n", "1e5120\r\n"}) {
    SetUp();
    test::RecordingSystemCalls system;
    system.AddInput(input);
    SCOPED_TRACE(input);
    test::ExpectFault([] { ReadReal(StdIn); }, fpu::kOverflowFlag);
    EXPECT_EQ(PendingIoError, 0) << input;
    fpu::FloatingPointSetUp();
    EXPECT_EQ(Rest(), "\r\n") << input;
  }
}

}  // namespace
}  // namespace sphere::console
