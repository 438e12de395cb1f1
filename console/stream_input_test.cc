#include "console/stream_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console/pending_io_error.h"
#include "console/text_stream.h"
#include "platform/system_calls.h"
#include "platform/system_error.h"
#include "test_support/recording_system_calls.h"
#include "test_support/redirected_descriptor.h"

namespace sphere::console {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using test::RecordingSystemCalls;

// Every byte NextChar delivers until the end, as text; "|" marks the end.
std::string DeliverAll(TTextStream& stream) {
  std::string bytes;
  for (;;) {
    const NextCharResult next = NextChar(stream);
    if (next.end) {
      EXPECT_EQ(next.byte, 26);
      return bytes + "|";
    }
    bytes += static_cast<char>(next.byte);
  }
}

// What NextChar delivers after an operation, as text; "|" for the end.
std::string NextAsText(TTextStream& stream) {
  const NextCharResult next = NextChar(stream);
  return next.end ? "|" : std::string(1, static_cast<char>(next.byte));
}

// StdIn over the recording fake.
class InputStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitStreams();
    PendingIoError = 0;
    fake.calls.clear();
  }
  RecordingSystemCalls fake;
};

enum class Step { SkipLine, SkipBlanks };

struct InputCase {
  const char* name;
  std::string input;
  Step step;
  bool blanks_ended;  // SkipBlanks only: what it returns
  std::string rest;  // what NextChar delivers afterwards
};

TEST_F(InputStreamTest, SkipLineAndSkipBlanksStopWhereTheyShould) {
  const InputCase cases[] = {
      {"CR LF is one line end", "\r\nX", Step::SkipLine, false, "X|"},
      {"a lone CR does not end the line", "\r34\n5", Step::SkipLine, false, "5|"},
      {"CR CR LF", "\r\r\nY", Step::SkipLine, false, "Y|"},
      {"LF alone", "abc\ndef", Step::SkipLine, false, "def|"},
      {"CR at the end", "ab\r", Step::SkipLine, false, "|"},
      {"no line end", "abc", Step::SkipLine, false, "|"},
      {"26 ends the line", "ab\x1A\ncd", Step::SkipLine, false, "|"},
      {"NUL, TAB and all controls are blanks", std::string("\0\t\x01\x1F \r\n7", 8), Step::SkipBlanks, false, "7|"},
      {"a byte above 127 is not blank", "  \x80x", Step::SkipBlanks, false, "\x80x|"},
      {"! is the first non-blank", " \x20!", Step::SkipBlanks, false, "!|"},
      {"blanks to the end", " \t\r\n ", Step::SkipBlanks, true, "|"},
      {"blanks to a 26", "  \x1A 9", Step::SkipBlanks, true, "|"},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fake.AddInput(c.input);
    if (c.step == Step::SkipLine) {
      SkipLine(StdIn);
    } else {
      EXPECT_EQ(SkipBlanks(StdIn), c.blanks_ended);
    }
    EXPECT_EQ(DeliverAll(StdIn), c.rest);
    EXPECT_EQ(PendingIoError, 0);
  }
}

TEST_F(InputStreamTest, Byte26EndsTheInputForGood) {
  fake.AddInput("3\x1A" "45\n");
  fake.AddInput("67\n");
  EXPECT_EQ(NextAsText(StdIn), "3");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NextAsText(StdIn), "|");
  SkipLine(StdIn);
  EXPECT_TRUE(SkipBlanks(StdIn));
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", "ReadFile(1, 128)"));
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(InputStreamTest, AnEmptyInputIsTheEndWithNoCodeAndTheHandleIsNotReadAgain) {
  fake.AddInput("");
  fake.AddInput("late");  // behind the end: never read
  EXPECT_EQ(NextAsText(StdIn), "|");
  EXPECT_TRUE(SkipBlanks(StdIn));
  SkipLine(StdIn);
  EXPECT_EQ(NextAsText(StdIn), "|");
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", "ReadFile(1, 128)"));
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(InputStreamTest, ABrokenPipeIsTheEndWithNoCode) {
  fake.AddReadFailure(platform::kErrorBrokenPipe);
  fake.AddInput("late");
  EXPECT_EQ(DeliverAll(StdIn), "|");
  EXPECT_EQ(NextAsText(StdIn), "|");
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", "ReadFile(1, 128)"));
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(InputStreamTest, AFailedReadIsTheEndOnceAndTheNextCallReadsAgain) {
  fake.AddInput("ab");
  fake.AddReadFailure(5);
  fake.AddInput("cd");
  EXPECT_EQ(NextAsText(StdIn), "a");
  EXPECT_EQ(NextAsText(StdIn), "b");
  EXPECT_EQ(NextAsText(StdIn), "|");
  EXPECT_EQ(PendingIoError, 5);
  PendingIoError = 0;
  EXPECT_EQ(DeliverAll(StdIn), "cd|");
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", "ReadFile(1, 128)", "ReadFile(1, 128)", "ReadFile(1, 128)",
                                      "ReadFile(1, 128)"));
}

TEST_F(InputStreamTest, AFailedOpenGives104AndIsRetriedAtTheNextUse) {
  fake.std_handles[platform::kStdInputHandle] = platform::kInvalidHandleValue;
  fake.AddInput("9");
  EXPECT_EQ(NextAsText(StdIn), "|");
  EXPECT_EQ(PendingIoError, 104);  // replaces the system's code
  EXPECT_EQ(StdIn.mode, TStreamMode::kClosed);
  SkipLine(StdIn);  // returns at once
  EXPECT_TRUE(SkipBlanks(StdIn));

  fake.std_handles[platform::kStdInputHandle] = 1;
  PendingIoError = 0;
  EXPECT_EQ(DeliverAll(StdIn), "9|");
  EXPECT_EQ(PendingIoError, 0);
  // The input handle's type is never asked.
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", "GetStdHandle(-10)", "GetStdHandle(-10)",
                                      "GetStdHandle(-10)", "ReadFile(1, 128)", "ReadFile(1, 128)"));
}

TEST_F(InputStreamTest, ANewReadIsMadeOnlyWhenEveryByteHasBeenDelivered) {
  fake.AddInput(std::string(128, 'a') + "b");
  for (int i = 0; i < 128; ++i) ASSERT_EQ(NextAsText(StdIn), "a");
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", "ReadFile(1, 128)"));
  EXPECT_EQ(NextAsText(StdIn), "b");
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", "ReadFile(1, 128)", "ReadFile(1, 128)"));
}

TEST_F(InputStreamTest, AMegabyteLineStreamsThrough128ByteReads) {
  const size_t megabyte = 1 << 20;
  fake.AddInput(std::string(megabyte, '7') + "\n5");
  SkipLine(StdIn);
  EXPECT_EQ(NextAsText(StdIn), "5");
  const std::vector<std::string> reads(fake.calls.begin() + 1, fake.calls.end());
  EXPECT_EQ(reads.size(), megabyte / 128 + 1);
  EXPECT_THAT(reads, Each("ReadFile(1, 128)"));
}

// Real descriptors, no fake: StdIn over whatever descriptor 0 is made to be.
enum class Source {
  kPipe,             // a pipe holding the bytes, its writer gone
  kLatePipe,         // a non-blocking pipe whose writer sends the bytes late, then goes
  kRegularFile,      // a file holding the bytes
  kNullDevice,       // /dev/null
  kClosed,           // descriptor 0 not open
  kDirectory,        // a directory opened read-only
};

struct RealInputCase {
  const char* name;
  Source source;
  std::string bytes;
  std::string delivered;  // everything NextChar delivers; "|" for the end
  int32_t code;           // PendingIoError then
  int32_t code_again;     // PendingIoError after one more NextChar, which delivers the end
};

// Names the case in test output.
void PrintTo(const RealInputCase& c, std::ostream* out) { *out << c.name; }

class RealInputTest : public ::testing::TestWithParam<RealInputCase> {
 protected:
  void SetUp() override {
    InitStreams();
    PendingIoError = 0;
  }
};

TEST_P(RealInputTest, DeliversWhatTheDescriptorHolds) {
  const RealInputCase& c = GetParam();
  int input = -1;  // what descriptor 0 becomes; -1 leaves it closed
  int writer = -1;
  std::thread late;
  switch (c.source) {
    case Source::kPipe:
    case Source::kLatePipe: {
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      input = fds[0];
      writer = fds[1];
      if (c.source == Source::kPipe) {
        ASSERT_EQ(write(writer, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        close(writer);
      } else {
        ASSERT_EQ(fcntl(input, F_SETFL, O_NONBLOCK), 0);
        late = std::thread([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          EXPECT_EQ(write(writer, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
          close(writer);
        });
      }
      break;
    }
    case Source::kRegularFile: {
      FILE* file = std::tmpfile();
      ASSERT_NE(file, nullptr);
      input = dup(fileno(file));
      std::fclose(file);
      ASSERT_EQ(write(input, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
      ASSERT_EQ(lseek(input, 0, SEEK_SET), 0);
      break;
    }
    case Source::kNullDevice:
      input = open("/dev/null", O_RDONLY);
      ASSERT_GE(input, 0);
      break;
    case Source::kClosed:
      break;
    case Source::kDirectory:
      input = open(".", O_RDONLY | O_DIRECTORY);
      ASSERT_GE(input, 0);
      break;
  }
  std::string delivered, again;
  int32_t code, code_again;
  {
    test::RedirectedDescriptor redirected(0, input);
    delivered = DeliverAll(StdIn);
    code = PendingIoError;
    PendingIoError = 0;
    again = NextAsText(StdIn);
    code_again = PendingIoError;
  }
  if (late.joinable()) late.join();
  if (input >= 0) close(input);
  EXPECT_EQ(delivered, c.delivered);
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(again, "|");
  EXPECT_EQ(code_again, c.code_again) << "a failed read is not a final end; an end is";
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, RealInputTest,
    ::testing::Values(
        // A pipe delivers its bytes, then the end once the writer has gone.
        RealInputCase{"APipe", Source::kPipe, " 2\r\nrest\r\n", " 2\r\nrest\r\n|", 0, 0},
        // A non-blocking pipe waits for a late writer.
        RealInputCase{"ANonBlockingPipe", Source::kLatePipe, "7\n", "7\n|", 0, 0},
        // A regular file, to its byte 26.
        RealInputCase{"ARegularFile", Source::kRegularFile, "1\n2\x1A" "3", "1\n2|", 0, 0},
        RealInputCase{"TheNullDevice", Source::kNullDevice, "", "|", 0, 0},
        // A closed descriptor gives the invalid-handle code at every read.
        RealInputCase{"AClosedDescriptor", Source::kClosed, "", "|", 6, 6},
        // A directory gives invalid function.
        RealInputCase{"ADirectory", Source::kDirectory, "", "|", 1, 1}),
    [](const ::testing::TestParamInfo<RealInputCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sphere::console
