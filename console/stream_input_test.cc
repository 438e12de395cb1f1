#include "console/stream_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "console/pending_io_error.h"
#include "console/text_stream.h"
#include "platform/system_calls.h"
#include "platform/system_error.h"
#include "testing/recording_system_calls.h"
#include "testing/redirected_descriptor.h"

namespace sphere::console {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using test::RecordingSystemCalls;
using test::RedirectedDescriptor;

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
  EXPECT_EQ(StdIn.mode, TStreamMode::Closed);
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
class RealInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitStreams();
    PendingIoError = 0;
  }
};

TEST_F(RealInputTest, APipeDeliversItsBytesThenTheEndWhenTheWriterHasGone) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], " 2\r\nrest\r\n", 10), 10);
  close(fds[1]);
  std::string line, rest;
  bool blanks_ended;
  {
    RedirectedDescriptor input(0, fds[0]);
    blanks_ended = SkipBlanks(StdIn);
    line = NextAsText(StdIn);
    SkipLine(StdIn);
    rest = DeliverAll(StdIn);
  }
  close(fds[0]);
  EXPECT_FALSE(blanks_ended);
  EXPECT_EQ(line, "2");
  EXPECT_EQ(rest, "rest\r\n|");
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(RealInputTest, ARegularFileAndTheNullDevice) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(write(fileno(file), "1\n2\x1A" "3", 5), 5);
  ASSERT_EQ(lseek(fileno(file), 0, SEEK_SET), 0);
  const int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  std::string fromFile, fromNull;
  {
    RedirectedDescriptor input(0, fileno(file));
    fromFile = DeliverAll(StdIn);
  }
  InitStreams();
  {
    RedirectedDescriptor input(0, null);
    fromNull = DeliverAll(StdIn);
  }
  close(null);
  std::fclose(file);
  EXPECT_EQ(fromFile, "1\n2|");
  EXPECT_EQ(fromNull, "|");
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(RealInputTest, AClosedDescriptorGivesTheInvalidHandleCodeAtEveryRead) {
  std::string first, second;
  int32_t firstCode, secondCode;
  {
    RedirectedDescriptor input(0, -1);
    first = NextAsText(StdIn);
    firstCode = PendingIoError;
    PendingIoError = 0;
    second = NextAsText(StdIn);
    secondCode = PendingIoError;
  }
  EXPECT_EQ(first, "|");
  EXPECT_EQ(firstCode, 6);
  EXPECT_EQ(second, "|");
  EXPECT_EQ(secondCode, 6) << "a failed read is not a final end";
}

TEST_F(RealInputTest, ADirectoryGivesInvalidFunction) {
  const int directory = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  std::string got;
  {
    RedirectedDescriptor input(0, directory);
    got = NextAsText(StdIn);
  }
  close(directory);
  EXPECT_EQ(got, "|");
  EXPECT_EQ(PendingIoError, 1);
}

TEST_F(RealInputTest, ANonBlockingPipeWaitsForALateWriter) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(write(fds[1], "7\n", 2), 2);
    close(fds[1]);
  });
  std::string got;
  {
    RedirectedDescriptor input(0, fds[0]);
    got = DeliverAll(StdIn);
  }
  late.join();
  close(fds[0]);
  EXPECT_EQ(got, "7\n|");
  EXPECT_EQ(PendingIoError, 0);
}

}  // namespace
}  // namespace sphere::console
