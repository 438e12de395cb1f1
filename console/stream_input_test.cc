#include "console/stream_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console/input_give_back.h"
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

// What the open of a disk file asks once, before the first read, for the give-back at the
// end; the reads then count the offset on.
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
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", kAskType, kAskOffset, "ReadFile(1, 128)"));
  EXPECT_EQ(PendingIoError, 0);
}

// Text of another style than CR LF (crlf cleared once the open has set it) reads a 26 as
// a byte like any other, a blank to the skips; only the end of its input ends it, for
// good, with the handle not read again.
TEST_F(InputStreamTest, WithoutCrLfStyleA26IsAByteAndOnlyTheEndOfInputEndsIt) {
  fake.AddInput("3\x1A" "4\n");
  fake.AddInput("x\x1A" "5\n\x1A \x1A" "6");
  fake.AddInput("");
  fake.AddInput("late");  // behind the end: never read
  EXPECT_EQ(NextAsText(StdIn), "3");
  StdIn.crlf = false;
  EXPECT_EQ(NextAsText(StdIn), "\x1A");
  SkipLine(StdIn);
  EXPECT_EQ(NextAsText(StdIn), "x");
  SkipLine(StdIn);  // over a 26 to the LF
  EXPECT_FALSE(SkipBlanks(StdIn));
  EXPECT_EQ(DeliverAll(StdIn), "6|");
  EXPECT_EQ(NextAsText(StdIn), "|");
  EXPECT_TRUE(SkipBlanks(StdIn));
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", kAskType, kAskOffset, "ReadFile(1, 128)",
                                      "ReadFile(1, 128)", "ReadFile(1, 128)"));
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(InputStreamTest, AnEmptyInputIsTheEndWithNoCodeAndTheHandleIsNotReadAgain) {
  fake.AddInput("");
  fake.AddInput("late");  // behind the end: never read
  EXPECT_EQ(NextAsText(StdIn), "|");
  EXPECT_TRUE(SkipBlanks(StdIn));
  SkipLine(StdIn);
  EXPECT_EQ(NextAsText(StdIn), "|");
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", kAskType, kAskOffset, "ReadFile(1, 128)"));
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(InputStreamTest, ABrokenPipeIsTheEndWithNoCode) {
  fake.AddReadFailure(platform::kErrorBrokenPipe);
  fake.AddInput("late");
  EXPECT_EQ(DeliverAll(StdIn), "|");
  EXPECT_EQ(NextAsText(StdIn), "|");
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", kAskType, kAskOffset, "ReadFile(1, 128)"));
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
  // The offset is asked once, at the open; a failed read does not open the stream again.
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", kAskType, kAskOffset, "ReadFile(1, 128)", "ReadFile(1, 128)",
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
  // A failed open asks nothing more; the open that succeeds asks the type and the offset
  // once, before its first read.
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", "GetStdHandle(-10)", "GetStdHandle(-10)",
                                      "GetStdHandle(-10)", kAskType, kAskOffset, "ReadFile(1, 128)",
                                      "ReadFile(1, 128)"));
}

TEST_F(InputStreamTest, ANewReadIsMadeOnlyWhenEveryByteHasBeenDelivered) {
  fake.file_type = platform::kFileTypePipe;
  fake.AddInput(std::string(128, 'a') + "b");
  for (int i = 0; i < 128; ++i) ASSERT_EQ(NextAsText(StdIn), "a");
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", kAskType, "ReadFile(1, 128)"));
  EXPECT_EQ(NextAsText(StdIn), "b");
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-10)", kAskType, "ReadFile(1, 128)", "ReadFile(1, 128)"));
}

TEST_F(InputStreamTest, AMegabyteLineStreamsThrough128ByteReads) {
  const size_t megabyte = 1 << 20;
  fake.file_type = platform::kFileTypePipe;  // no offset to ask after each read
  fake.AddInput(std::string(megabyte, '7') + "\n5");
  SkipLine(StdIn);
  EXPECT_EQ(NextAsText(StdIn), "5");
  ASSERT_GE(fake.calls.size(), 2u);
  EXPECT_THAT(std::vector(fake.calls.begin(), fake.calls.begin() + 2), ElementsAre("GetStdHandle(-10)", kAskType));
  const std::vector<std::string> reads(fake.calls.begin() + 2, fake.calls.end());
  EXPECT_EQ(reads.size(), megabyte / 128 + 1);
  EXPECT_THAT(reads, Each("ReadFile(1, 128)"));
}

// Where unread bytes are given back, no later reader sees how much a read took: a read
// that filled its request is followed by one twice as large, up to the input block.
// Everywhere else, and once a give-back is out of reach, every read asks for 128 bytes.
TEST_F(InputStreamTest, ReadsGrowOnlyWhereUnreadBytesAreGivenBack) {
  const std::vector<uint32_t> growing = {128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536, 65536,
                                         65536, 65536};
  const size_t grown_total = 131008 + 3 * 65536;  // the bytes the reads of growing deliver in full
  struct Case {
    const char* name;
    uint32_t file_type;
    size_t seek_error_after;  // successful seeks before each fails; SIZE_MAX for none
    bool read_failure_first;  // a failed read precedes the input
    std::vector<uint32_t> requests;  // the first reads' requests
  } cases[] = {
      {"a disk file", platform::kFileTypeDisk, SIZE_MAX, false, growing},
      {"a pipe", platform::kFileTypePipe, SIZE_MAX, false, std::vector<uint32_t>(13, 128)},
      {"a character device", platform::kFileTypeChar, SIZE_MAX, false, std::vector<uint32_t>(13, 128)},
      {"a disk file whose offset the probe cannot learn", platform::kFileTypeDisk, 0, false,
       std::vector<uint32_t>(13, 128)},
      {"a handle whose type the probe cannot learn", platform::kFileTypeUnknown, SIZE_MAX, false,
       std::vector<uint32_t>(13, 128)},
      {"a disk file after a failed read", platform::kFileTypeDisk, SIZE_MAX, true, std::vector<uint32_t>(13, 128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fake.file_type = c.file_type;
    if (c.seek_error_after != SIZE_MAX) {
      fake.seek_error = platform::kErrorIoDevice;
      fake.seeks_before_error = c.seek_error_after;
    }
    if (c.read_failure_first) fake.AddReadFailure(platform::kErrorIoDevice);
    fake.AddInput(std::string(grown_total, ' ') + "7\n");
    if (c.read_failure_first) {
      EXPECT_EQ(NextAsText(StdIn), "|");
      PendingIoError = 0;
    }
    // Blanks across every read, then the token.
    EXPECT_FALSE(SkipBlanks(StdIn));
    EXPECT_EQ(DeliverAll(StdIn), "7\n|");
    std::vector<uint32_t> requests;
    for (const std::string& call : fake.calls) {
      if (call.starts_with("ReadFile(1, ")) requests.push_back(static_cast<uint32_t>(std::stoul(call.substr(12))));
    }
    if (c.read_failure_first) requests.erase(requests.begin());
    ASSERT_GE(requests.size(), c.requests.size());
    requests.resize(c.requests.size());
    EXPECT_EQ(requests, c.requests);
    EXPECT_EQ(PendingIoError, 0);
  }
}

// The give-back asks where the offset stands and sets it, once; what the probe at the open
// could not learn makes unread bytes impossible to give back, which the give-back tells.
TEST_F(InputStreamTest, GiveBackTellsWhatCannotBeGivenBack) {
  constexpr size_t kNoSeekError = SIZE_MAX;
  struct Case {
    const char* name;
    std::string input;  // two lines are skipped
    uint32_t file_type;
    uint32_t type_error;  // what a probe that gives kFileTypeUnknown sets
    size_t seeks_before_error;
    uint32_t code;                    // what the give-back gives
    std::vector<std::string> calls;   // after the read
    int64_t offset;                   // the input's offset then
  } cases[] = {
      {"a disk file", "2\n\n3\n", platform::kFileTypeDisk, 0, kNoSeekError, 0,
       {kAskOffset, "SetFilePointerEx(1, 3, FILE_BEGIN)"}, 3},
      {"nothing unread", "2\n\n", platform::kFileTypeDisk, 0, kNoSeekError, 0, {}, 3},
      {"a pipe", "2\n\n3\n", platform::kFileTypePipe, 0, kNoSeekError, 0, {}, 5},
      {"the type unknown", "2\n\n3\n", platform::kFileTypeUnknown, platform::kErrorIoDevice, kNoSeekError,
       platform::kErrorIoDevice, {}, 5},
      {"the type unknown, nothing unread", "2\n\n", platform::kFileTypeUnknown, platform::kErrorIoDevice,
       kNoSeekError, 0, {}, 3},
      // A type unknown without a failure (a Windows handle of no known kind) keeps no offset.
      {"the type unknown, no code", "2\n\n3\n", platform::kFileTypeUnknown, 0, kNoSeekError, 0, {}, 5},
      {"the type unknown, the smallest code", "2\n\n3\n", platform::kFileTypeUnknown, 1, kNoSeekError, 1, {}, 5},
      {"the offset unknown", "2\n\n3\n", platform::kFileTypeDisk, 0, 0, platform::kErrorIoDevice, {}, 5},
      {"the offset unknown, nothing unread", "2\n\n", platform::kFileTypeDisk, 0, 0, 0, {}, 3},
      {"the check fails", "2\n\n3\n", platform::kFileTypeDisk, 0, 1, platform::kErrorIoDevice, {kAskOffset}, 5},
      {"the move fails", "2\n\n3\n", platform::kFileTypeDisk, 0, 2, platform::kErrorIoDevice,
       {kAskOffset, "SetFilePointerEx(1, 3, FILE_BEGIN)"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    StdIn = {};
    fake.input_offset = 0;
    fake.file_type = c.file_type;
    fake.file_type_error = c.type_error;
    fake.seek_error = c.seeks_before_error == kNoSeekError ? 0 : platform::kErrorIoDevice;
    fake.seeks_before_error = c.seeks_before_error == kNoSeekError ? 0 : c.seeks_before_error;
    fake.AddInput(c.input);
    SkipLine(StdIn);
    SkipLine(StdIn);
    const auto read = std::find(fake.calls.begin(), fake.calls.end(), "ReadFile(1, 128)");
    ASSERT_NE(read, fake.calls.end());
    const size_t before = static_cast<size_t>(read - fake.calls.begin()) + 1;
    EXPECT_EQ(GiveBackUnreadInput(StdIn), c.code);
    EXPECT_EQ(GiveBackUnreadInput(StdIn), 0u) << "once only";
    EXPECT_EQ(std::vector(fake.calls.begin() + static_cast<std::ptrdiff_t>(before), fake.calls.end()), c.calls);
    EXPECT_EQ(fake.input_offset, c.offset);
  }
}

// Skipping scans the bytes the buffer holds; it must stop exactly where a byte-by-byte
// walk through NextChar, as the line and blank rules are written, stops.
bool SkipBlanksByteByByte(TTextStream& stream) {
  for (;;) {
    const NextCharResult next = NextChar(stream);
    if (next.byte > kLastBlank) {
      UngetChar(stream);
      return false;
    }
    if (next.end) return true;
  }
}

void SkipLineByteByByte(TTextStream& stream) {
  for (;;) {
    NextCharResult next = NextChar(stream);
    if (next.byte == kLf || next.end) return;
    if (next.byte == kCr) {
      next = NextChar(stream);
      if (next.byte == kLf || next.end) return;
      UngetChar(stream);
    }
  }
}

// Runs script over input ('b' SkipBlanks, 'l' SkipLine, 'n' NextChar, then everything left)
// with the skips given, and tells each step's result and where the stream stood after it,
// the calls made and the code left pending.
std::string Trace(const std::string& input, bool fail_second_read, const std::string& script,
                  bool (*skip_blanks)(TTextStream&), void (*skip_line)(TTextStream&)) {
  RecordingSystemCalls fake;
  StdIn = {};
  InitStreams();
  PendingIoError = 0;
  fake.calls.clear();
  if (fail_second_read) {
    fake.AddInput(input.substr(0, 128));
    fake.AddReadFailure(platform::kErrorIoDevice);
    fake.AddInput(input.substr(std::min<size_t>(input.size(), 128)));
  } else {
    fake.AddInput(input);
  }
  std::string trace;
  for (const char step : script) {
    switch (step) {
      case 'b': trace += skip_blanks(StdIn) ? "B+" : "B-"; break;
      case 'l': skip_line(StdIn); trace += "L"; break;
      default: trace += NextAsText(StdIn); break;
    }
    trace += "@" + std::to_string(StdIn.position) + "/" + std::to_string(StdIn.limit) + (StdIn.ended ? "e" : "") +
             "#" + std::to_string(PendingIoError) + " ";
  }
  trace += DeliverAll(StdIn);
  for (const std::string& call : fake.calls) trace += " " + call;
  trace += " offset " + std::to_string(fake.input_offset) + " give-back " + std::to_string(GiveBackUnreadInput(StdIn)) +
           " to " + std::to_string(fake.input_offset);
  return trace;
}

// Every rule of the skips (blanks, LF, CR LF, a lone CR, CR CR LF, byte 26, a token) at
// every offset of the first two fills (128 bytes, then 256), over blanks and over text,
// with the second read failing or not: the scanning skips and the byte-by-byte walk agree
// on every result, every stop, every read and the give-back.
TEST_F(InputStreamTest, ScanningSkipsStopWhereTheByteByByteWalkStops) {
  const std::string rules[] = {"\n", "\r\n", "\r", "\r\r\n", "\r5", "\x1a", " ", "\t\x01", "x"};
  const std::string backgrounds[] = {std::string(400, ' '), std::string(400, 'a'), std::string(400, '\0')};
  const std::string scripts[] = {"bll", "lbnl", "bnnnbnl"};
  int compared = 0;
  for (const std::string& background : backgrounds) {
    for (const std::string& rule : rules) {
      for (size_t at = 0; at + rule.size() <= 390; ++at) {
        std::string input = background;
        input.replace(at, rule.size(), rule);
        input += "7\r\n8\n";
        for (const bool fail_second_read : {false, true}) {
          for (const std::string& script : scripts) {
            const std::string walked =
                Trace(input, fail_second_read, script, SkipBlanksByteByByte, SkipLineByteByByte);
            const std::string scanned = Trace(input, fail_second_read, script, SkipBlanks, SkipLine);
            ASSERT_EQ(scanned, walked) << "rule " << testing::PrintToString(rule) << " at " << at << ", script "
                                       << script << (fail_second_read ? ", second read failing" : "");
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 10000);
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
