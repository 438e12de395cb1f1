#include "console/stream_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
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

// What a fill of a disk file asks after its read, for the give-back at the end.
constexpr const char* kAskType = "GetFileType(1)";
constexpr const char* kAskOffset = "SetFilePointerEx(1, 0, FILE_CURRENT)";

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
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", "ReadFile(1, 128)", kAskType, kAskOffset));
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
  // After the failed read the offset is not asked again: where it stands is unknown.
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", "ReadFile(1, 128)", kAskType, kAskOffset, "ReadFile(1, 128)",
                                      "ReadFile(1, 128)", "ReadFile(1, 128)"));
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
  // The open never asks the input handle's type; a fill that delivers does, and an end
  // of input leaves nothing to give back.
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", "GetStdHandle(-10)", "GetStdHandle(-10)",
                                      "GetStdHandle(-10)", "ReadFile(1, 128)", kAskType, kAskOffset,
                                      "ReadFile(1, 128)"));
}

TEST_F(InputStreamTest, ANewReadIsMadeOnlyWhenEveryByteHasBeenDelivered) {
  fake.AddInput(std::string(128, 'a') + "b");
  for (int i = 0; i < 128; ++i) ASSERT_EQ(NextAsText(StdIn), "a");
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", "ReadFile(1, 128)", kAskType, kAskOffset));
  EXPECT_EQ(NextAsText(StdIn), "b");
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", "ReadFile(1, 128)", kAskType, kAskOffset,
                                      "ReadFile(1, 128)", kAskType, kAskOffset));
}

TEST_F(InputStreamTest, AMegabyteLineStreamsThrough128ByteReads) {
  const size_t megabyte = 1 << 20;
  fake.file_type = platform::kFileTypePipe;  // no offset to ask after each read
  fake.AddInput(std::string(megabyte, '7') + "\n5");
  SkipLine(StdIn);
  EXPECT_EQ(NextAsText(StdIn), "5");
  std::vector<std::string> reads(fake.calls.begin() + 1, fake.calls.end());
  std::erase(reads, kAskType);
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

// The give-back over a real file, which another reader may share: descriptor 0 and a
// second descriptor of the same open file.
class GiveBackTest : public ::testing::Test {
 protected:
  // Makes descriptor 0 a file holding bytes, read from its start; other_ is a second
  // descriptor of the same open file.
  void Open(const std::string& bytes) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    other_ = dup(fileno(file));
    std::fclose(file);
    ASSERT_GE(other_, 0);
    ASSERT_EQ(write(other_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(lseek(other_, 0, SEEK_SET), 0);
    input_.emplace(0, other_);
    InitStreams();
    PendingIoError = 0;
  }
  void TearDown() override {
    input_.reset();
    if (other_ >= 0) close(other_);
    other_ = -1;
  }
  // The open file's offset.
  off_t Offset() const { return lseek(other_, 0, SEEK_CUR); }

  int other_ = -1;
  std::optional<test::RedirectedDescriptor> input_;
};

TEST_F(GiveBackTest, LeavesTheFileJustPastTheBytesConsumed) {
  struct Case {
    const char* name;
    std::string bytes;
    off_t offset;  // after two SkipLine calls and the give-back
  } cases[] = {
      {"two lines of more", "2\n\n3\n\n", 3},
      {"a 26 that ended the input is consumed", std::string("2\n\x1a" "3\n", 5), 3},
      {"a line past the first buffer", std::string(200, ' ') + "2\n\n3\n", 203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.bytes);
    SkipLine(StdIn);
    SkipLine(StdIn);
    EXPECT_EQ(GiveBackUnreadInput(StdIn), 0u);
    EXPECT_EQ(Offset(), c.offset);
    EXPECT_EQ(GiveBackUnreadInput(StdIn), 0u);  // once only
    EXPECT_EQ(Offset(), c.offset);
    TearDown();
  }
}

// Another reader of the same open file reads between the fill and the give-back: the
// offset is its place now, and stays so.
TEST_F(GiveBackTest, AnotherReaderOfTheSameOpenFileKeepsItsPlace) {
  std::string bytes = "2\n\n";
  for (int i = 0; bytes.size() < 300; ++i) bytes += std::to_string(i % 10);
  Open(bytes);
  SkipLine(StdIn);
  SkipLine(StdIn);
  ASSERT_EQ(Offset(), 128);  // where the fill left it
  const int second = dup(other_);
  ASSERT_GE(second, 0);
  char read_by_other[20];
  ASSERT_EQ(read(second, read_by_other, sizeof read_by_other), 20);
  EXPECT_EQ(std::string(read_by_other, 20), bytes.substr(128, 20));
  EXPECT_EQ(GiveBackUnreadInput(StdIn), 0u);
  EXPECT_EQ(lseek(second, 0, SEEK_CUR), 148);
  char next[5];
  ASSERT_EQ(read(second, next, sizeof next), 5);
  EXPECT_EQ(std::string(next, 5), bytes.substr(148, 5));
  close(second);
}

}  // namespace
}  // namespace sphere::console
