#include "console/stream_output.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/pending_io_error.h"
#include "console/text_stream.h"
#include "platform/write_signals.h"
#include "platform/system_calls.h"
#include "platform/system_error.h"
#include "test_support/child_process.h"
#include "test_support/recording_system_calls.h"

namespace sphere::console {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using test::RecordingSystemCalls;

// Distinct bytes, so that a lost, doubled or reordered byte shows.
std::string Pattern(size_t count, size_t start = 0) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>('!' + (start + i) % 90);
  return bytes;
}

TTextStream& Put(TTextStream& stream, const std::string& bytes) {
  return PutBytes(stream, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
}

std::string Held(const TTextStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.buffer), stream.position);
}

// StdOut over the recording fake, on a file unless a test says otherwise.
class OutputStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitStreams();
    PendingIoError = 0;
    fake.calls.clear();
  }

  // The calls of a successful first open of StdOut, followed by more.
  static std::vector<std::string> OpenedThen(std::vector<std::string> more) {
    std::vector<std::string> all = {"GetStdHandle(-11)", "GetFileType(2)"};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }

  RecordingSystemCalls fake;
};

struct ThresholdCase {
  size_t count;
  std::vector<std::string> writes;
  size_t held;
};

TEST_F(OutputStreamTest, AFileOrPipeIsWrittenOnlyWhen128BytesGather) {
  const ThresholdCase cases[] = {
      {127, {}, 127},
      {128, {"WriteFile(2, 128)"}, 0},
      {130, {"WriteFile(2, 128)"}, 2},
      {300, {"WriteFile(2, 128)", "WriteFile(2, 128)"}, 44},
  };
  for (const ThresholdCase& c : cases) {
    SCOPED_TRACE(c.count);
    SetUp();
    fake.written.clear();
    const std::string bytes = Pattern(c.count);
    EXPECT_EQ(&Put(StdOut, bytes), &StdOut);
    EndStatement(StdOut);  // a file keeps its bytes across statements
    EXPECT_THAT(fake.calls, ElementsAreArray(OpenedThen(c.writes)));
    EXPECT_EQ(fake.written, bytes.substr(0, c.count - c.held));
    EXPECT_EQ(Held(StdOut), bytes.substr(c.count - c.held));
    EXPECT_EQ(PendingIoError, 0);
  }
}

TEST_F(OutputStreamTest, AFileHoldsItsBytesUntilCloseStream) {
  PutText(StdOut, u"zadejte r:");
  EndStatement(StdOut);
  PutText(StdOut, u"polomer:");
  PutLineEnd(StdOut);
  EXPECT_THAT(fake.calls, ElementsAre("WideCharToMultiByte(65001, 10, 256)", "GetStdHandle(-11)", "GetFileType(2)",
                                      "WideCharToMultiByte(65001, 8, 256)"));
  fake.calls.clear();
  CloseStream(StdOut);
  EXPECT_THAT(fake.calls, ElementsAre("WriteFile(2, 20)"));
  EXPECT_EQ(fake.written, "zadejte r:polomer:\r\n");
  // The handle stays open (no CloseHandle above) and the stream stays usable.
  EXPECT_EQ(StdOut.mode, TStreamMode::kOutput);
}

// A line end as the first output opens the stream, as CR LF text; text of another style
// (crlf cleared once the open has set it) ends its lines with the LF alone.
TEST_F(OutputStreamTest, ALineEndIsCrLfInCrLfTextAndAnLfAloneOtherwise) {
  PutLineEnd(StdOut);
  StdOut.crlf = false;
  Put(StdOut, "2.00");
  PutLineEnd(StdOut);
  StdOut.crlf = true;
  PutLineEnd(StdOut);
  EXPECT_EQ(Held(StdOut), "\r\n2.00\n\r\n");
  EXPECT_THAT(fake.calls, ElementsAreArray(OpenedThen({})));
}

TEST_F(OutputStreamTest, ACharacterDeviceIsWrittenAtEveryStatementEnd) {
  fake.file_type = platform::kFileTypeChar;
  Put(StdOut, "zadejte r:");
  EXPECT_THAT(fake.calls, ElementsAreArray(OpenedThen({})));
  EndStatement(StdOut);
  EndStatement(StdOut);  // nothing held: no call
  Put(StdOut, "2.00");
  PutLineEnd(StdOut);
  EXPECT_THAT(fake.calls, ElementsAreArray(OpenedThen({"WriteFile(2, 10)", "WriteFile(2, 6)"})));
  EXPECT_EQ(fake.written, "zadejte r:2.00\r\n");
  EXPECT_TRUE(StdOut.charDevice);
}

TEST_F(OutputStreamTest, FlushOutputWritesAFileOutAndIgnoresStreamsNotInOutput) {
  FlushOutput(StdOut);  // never opened: nothing
  FlushOutput(StdIn);
  EXPECT_TRUE(fake.calls.empty());
  Put(StdOut, "abc");
  FlushOutput(StdOut);
  EXPECT_THAT(fake.calls, ElementsAreArray(OpenedThen({"WriteFile(2, 3)"})));
  EXPECT_EQ(fake.written, "abc");
}

TEST_F(OutputStreamTest, AHandleOfUnknownTypeIsClosedAndGives105UntilAnOpenSucceeds) {
  fake.file_type = platform::kFileTypeUnknown;
  Put(StdOut, "lost");
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-11)", "GetFileType(2)", "CloseHandle(2)"));
  EXPECT_EQ(PendingIoError, 105);
  EXPECT_EQ(StdOut.mode, TStreamMode::kClosed);

  PendingIoError = 0;
  fake.calls.clear();
  EndStatement(StdOut);
  FlushOutput(StdOut);
  CloseStream(StdOut);
  EXPECT_EQ(PendingIoError, 0) << "a closed stream adds no code at the statement end";
  EXPECT_TRUE(fake.calls.empty());

  // The next use opens again.
  fake.file_type = platform::kFileTypePipe;
  Put(StdOut, "kept");
  CloseStream(StdOut);
  EXPECT_THAT(fake.calls, ElementsAreArray(OpenedThen({"WriteFile(2, 4)"})));
  EXPECT_EQ(fake.written, "kept");
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(OutputStreamTest, AFailedGetStdHandleGives105AndIsRetriedAtTheNextUse) {
  fake.std_handles[platform::kStdOutputHandle] = platform::kInvalidHandleValue;
  fake.std_handle_error = 6;
  Put(StdOut, "lost");
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-11)"));
  EXPECT_EQ(PendingIoError, 105);  // replaces the system's code
  EXPECT_EQ(StdOut.mode, TStreamMode::kClosed);

  fake.std_handles[platform::kStdOutputHandle] = 2;
  PendingIoError = 0;
  fake.calls.clear();
  Put(StdOut, "kept");
  CloseStream(StdOut);
  EXPECT_THAT(fake.calls, ElementsAreArray(OpenedThen({"WriteFile(2, 4)"})));
  EXPECT_EQ(fake.written, "kept");
}

TEST_F(OutputStreamTest, AFailedWriteDiscardsHeldBytesAndDropsTheRestOfThatPut) {
  Put(StdOut, Pattern(100));
  fake.write_error = 112;
  Put(StdOut, Pattern(300, 100));  // 28 fill the buffer, its write fails, 272 are dropped
  EXPECT_THAT(fake.calls, ElementsAreArray(OpenedThen({"WriteFile(2, 128)"})));
  EXPECT_EQ(PendingIoError, 112);
  EXPECT_EQ(StdOut.position, 0u);

  // Later writes start with an empty buffer; nothing of the failed bytes returns.
  fake.write_error = 0;
  Put(StdOut, "after");
  CloseStream(StdOut);
  EXPECT_EQ(fake.written, "after");
}

TEST_F(OutputStreamTest, AFailedWriteAtAStatementEndOrCloseStoresItsCode) {
  fake.file_type = platform::kFileTypeChar;
  fake.write_error = 232;
  Put(StdOut, "x");
  EndStatement(StdOut);
  EXPECT_EQ(PendingIoError, 232);
  EXPECT_EQ(StdOut.position, 0u);

  fake.file_type = platform::kFileTypeDisk;
  InitStreams();
  PendingIoError = 0;
  fake.write_error = 5;
  Put(StdOut, "y");
  CloseStream(StdOut);
  EXPECT_EQ(PendingIoError, 5);
}

TEST_F(OutputStreamTest, DrainBufferReturnsTheCodeAndStoresNothing) {
  EXPECT_EQ(DrainBuffer(StdOut), 0u);  // nothing held: no call, not even an open
  EXPECT_TRUE(fake.calls.empty());
  Put(StdOut, "abc");
  fake.write_error = 1117;
  EXPECT_EQ(DrainBuffer(StdOut), 1117u);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(StdOut.position, 0u);
  fake.write_error = 0;
  Put(StdOut, "de");
  EXPECT_EQ(DrainBuffer(StdOut), 0u);
  EXPECT_EQ(fake.written, "de");
}

struct SpacesCase {
  int32_t count;
  int32_t pending_before;
  size_t written;  // spaces that reached the handle
  size_t held;     // spaces left in the buffer
};

// Spaces go out in pieces of at most 64, and a code pending between pieces stops the
// rest: 150 is 64, 64, 22, so with a code already pending only the first 64 are put.
TEST_F(OutputStreamTest, PutSpacesPutsPiecesOfAtMost64AndStopsOnAPendingCode) {
  const SpacesCase cases[] = {
      {1, 0, 0, 1},     {64, 0, 0, 64},   {65, 0, 0, 65},  {150, 0, 128, 22}, {300, 0, 256, 44},
      {64, 106, 0, 64}, {65, 106, 0, 64}, {150, 106, 0, 64},
  };
  for (const SpacesCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " spaces, pending " << c.pending_before);
    SetUp();
    fake.written.clear();
    PendingIoError = c.pending_before;
    EXPECT_EQ(&PutSpaces(StdOut, c.count), &StdOut);
    EXPECT_EQ(fake.written, std::string(c.written, ' '));
    EXPECT_EQ(Held(StdOut), std::string(c.held, ' '));
    EXPECT_EQ(PendingIoError, c.pending_before);
  }
}

TEST_F(OutputStreamTest, PutSpacesStopsAfterThePieceWhoseWriteFailed) {
  Put(StdOut, Pattern(100));
  fake.write_error = 112;
  PutSpaces(StdOut, 150);  // the first piece fills the buffer and fails
  EXPECT_THAT(fake.calls, ElementsAreArray(OpenedThen({"WriteFile(2, 128)"})));
  EXPECT_EQ(StdOut.position, 0u);
  EXPECT_EQ(PendingIoError, 112);
}

TEST_F(OutputStreamTest, PutSpacesOfNothingDoesNotOpenTheStream) {
  for (int32_t count : {0, -1, -200, INT32_MIN}) PutSpaces(StdOut, count);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(StdOut.mode, TStreamMode::kClosed);
}

struct PaddedCase {
  std::string text;
  int32_t width;
  std::string expected;
};

TEST_F(OutputStreamTest, PutPaddedPadsOnTheLeftAndNeverCuts) {
  const PaddedCase cases[] = {
      {"2.00", 7, "   2.00"}, {"2.00", 4, "2.00"}, {"2.00", 2, "2.00"},
      {"", 3, "   "},         {"x", -5, "x"},      {std::string(255, '9'), 300, std::string(45, ' ') + std::string(255, '9')},
  };
  for (const PaddedCase& c : cases) {
    SCOPED_TRACE(c.width);
    SetUp();
    fake.written.clear();
    EXPECT_EQ(&PutPadded(StdOut, reinterpret_cast<const uint8_t*>(c.text.data()),
                         static_cast<int32_t>(c.text.size()), c.width),
              &StdOut);
    CloseStream(StdOut);
    EXPECT_EQ(fake.written, c.expected);
  }
}

TEST_F(OutputStreamTest, PutTextConvertsInOnePieceToTheSystemCodePage) {
  std::u16string text(300, u'a');
  text[0] = u'\u00E9';                       // two bytes
  text[299] = static_cast<char16_t>(0xD800);  // unpaired: "?"
  EXPECT_EQ(&PutText(StdOut, text), &StdOut);
  CloseStream(StdOut);
  EXPECT_THAT(fake.calls,
              ElementsAre("WideCharToMultiByte(65001, 300, 0)", "WideCharToMultiByte(65001, 300, 301)",
                          "GetStdHandle(-11)", "GetFileType(2)", "WriteFile(2, 128)", "WriteFile(2, 128)",
                          "WriteFile(2, 45)"));
  EXPECT_EQ(fake.written, "\xC3\xA9" + std::string(298, 'a') + "?");
}

// A text of up to 64 units converts in one call into the stack; a longer one is counted,
// then converted into the heap. The bytes are the same either way.
TEST_F(OutputStreamTest, AShortTextConvertsInOneCallALongerOneInTwo) {
  const struct {
    size_t units;
    std::vector<std::string> conversions;
  } cases[] = {
      {64, {"WideCharToMultiByte(65001, 64, 256)"}},
      {65, {"WideCharToMultiByte(65001, 65, 0)", "WideCharToMultiByte(65001, 65, 195)"}},
  };
  for (const auto& c : cases) {
    InitStreams();
    fake.calls.clear();
    fake.written.clear();
    const std::u16string text(c.units, u'\u20AC');  // three bytes each
    PutText(StdOut, text);
    CloseStream(StdOut);
    std::string expected;
    for (size_t i = 0; i < c.units; ++i) expected += "\xE2\x82\xAC";
    EXPECT_EQ(fake.written, expected) << c.units;
    ASSERT_GE(fake.calls.size(), c.conversions.size());
    EXPECT_EQ(std::vector<std::string>(fake.calls.begin(), fake.calls.begin() + c.conversions.size()), c.conversions)
        << c.units;
  }
}

// A conversion that fails puts nothing, and the stream opens all the same; a longer
// text whose count fails is not converted a second time.
TEST_F(OutputStreamTest, AFailedConversionPutsNoBytes) {
  const struct {
    std::u16string text;
    std::string conversion;
  } cases[] = {
      {u"zadejte r:", "WideCharToMultiByte(65001, 10, 256)"},
      {std::u16string(65, u'r'), "WideCharToMultiByte(65001, 65, 0)"},
  };
  fake.conversion_error = platform::kErrorInvalidParameter;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conversion);
    InitStreams();
    fake.calls.clear();
    PutText(StdOut, c.text);
    EXPECT_EQ(StdOut.mode, TStreamMode::kOutput);
    EXPECT_EQ(StdOut.position, 0u);
    EXPECT_EQ(PendingIoError, 0);
    EXPECT_THAT(fake.calls, ElementsAre(c.conversion, "GetStdHandle(-11)", "GetFileType(2)"));
  }
}

TEST_F(OutputStreamTest, AnEmptyTextStillOpensTheStream) {
  PutText(StdOut, u"");
  EXPECT_EQ(StdOut.mode, TStreamMode::kOutput);
  EXPECT_THAT(fake.calls, ElementsAre("WideCharToMultiByte(65001, 0, 256)", "GetStdHandle(-11)", "GetFileType(2)"));
}

// The handle of an output stream closes once, and the stream is Closed; a failed close
// stores its code unless an earlier one is pending, which stays.
TEST_F(OutputStreamTest, CloseOutputHandleClosesOnceAndStoresAFailureUnlessOneIsPending) {
  const struct {
    uint32_t close_error;
    int32_t pending;  // before the close
    int32_t code;     // after it
  } cases[] = {{0, 0, 0}, {platform::kErrorDiskFull, 0, 112}, {platform::kErrorDiskFull, 101, 101}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.close_error << " with " << c.pending << " pending");
    InitStreams();
    Put(StdOut, "");
    fake.calls.clear();
    fake.close_error = c.close_error;
    PendingIoError = c.pending;
    CloseOutputHandle(StdOut);
    CloseOutputHandle(StdOut);
    EXPECT_THAT(fake.calls, ElementsAre("CloseHandle(2)"));
    EXPECT_EQ(StdOut.mode, TStreamMode::kClosed);
    EXPECT_EQ(PendingIoError, c.code);
  }
}

// Real descriptors, no fake: StdOut over whatever descriptor 1 is made to be. Each case
// runs in a child process, with SIGPIPE ignored for the whole process as at start-up.
enum class Target {
  kPipe,          // a pipe read by the test
  kRegularFile,   // a file read by the test
  kNullDevice,    // /dev/null
  kFullDevice,    // /dev/full: every write fails with ENOSPC
  kClosed,        // descriptor 1 not open
  kPipeNoReader,  // a pipe whose read end is closed
  kTerminal,      // a pseudo-terminal read at its master
};

struct RealOutputCase {
  const char* name;
  Target target;
  std::string bytes;  // put, then the statement ends, then the stream is closed
  // What reached the other end after the put, after the statement end and after the close.
  std::string at_put, at_end, at_close;
  int32_t code_at_end;  // PendingIoError after the statement end
  uint32_t held_at_end;  // StdOut.position after the statement end
  bool open_at_end;      // StdOut in Output mode after the statement end (else Closed)
  bool char_device;      // StdOut.charDevice, when open
  int32_t code_at_close;  // PendingIoError after the close
};

// Names the case in test output.
void PrintTo(const RealOutputCase& c, std::ostream* out) { *out << c.name; }

// The bytes fd has ready, waiting up to wait_ms for the first of them.
std::string ReadAvailable(int fd, int wait_ms = 0) {
  std::string bytes;
  char chunk[512];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, bytes.empty() ? wait_ms : 0) <= 0 || (ready.revents & POLLIN) == 0) return bytes;
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) return bytes;
    bytes.append(chunk, static_cast<size_t>(got));
  }
}

// The observations in one line, as the child reports them and the case expects them.
std::string Observed(const std::string& at_put, const std::string& at_end, const std::string& at_close,
                     int32_t code_at_end, uint32_t held_at_end, bool open_at_end, bool char_device,
                     int32_t code_at_close) {
  return "put [" + at_put + "] end [" + at_end + "] close [" + at_close + "]; at the end code " +
         std::to_string(code_at_end) + ", held " + std::to_string(held_at_end) +
         (open_at_end ? std::string(", open, ") + (char_device ? "character device" : "file or pipe") : ", closed") +
         "; at the close code " + std::to_string(code_at_close);
}

// Sets up the target in the child: the descriptor for 1 (-1: closed) and the one the bytes
// are read back from (-1: none).
bool OpenTarget(Target target, int& output, int& reader) {
  output = reader = -1;
  int fds[2];
  switch (target) {
    case Target::kPipe:
    case Target::kPipeNoReader:
      if (pipe(fds) != 0) return false;
      output = fds[1];
      reader = fds[0];
      if (target == Target::kPipeNoReader) {
        close(reader);
        reader = -1;
      }
      return true;
    case Target::kRegularFile: {
      char path[] = "/tmp/sphere-output-XXXXXX";
      output = mkstemp(path);
      reader = output >= 0 ? open(path, O_RDONLY) : -1;
      unlink(path);
      return reader >= 0;
    }
    case Target::kNullDevice:
      output = open("/dev/null", O_WRONLY);
      return output >= 0;
    case Target::kFullDevice:
      output = open("/dev/full", O_WRONLY);
      return output >= 0;
    case Target::kClosed:
      return true;
    case Target::kTerminal:
      return openpty(&reader, &output, nullptr, nullptr, nullptr) == 0;
  }
  return false;
}

class RealOutputTest : public ::testing::TestWithParam<RealOutputCase> {};

TEST_P(RealOutputTest, WhatReachesTheDescriptorAndWhatIsPending) {
  const RealOutputCase& c = GetParam();
  const test::ChildResult run = test::RunInChild([&] {
    platform::IgnoreWriteSignals();
    int output, reader;
    if (!OpenTarget(c.target, output, reader)) return 2;
    if (output < 0) {
      close(1);
    } else if (dup2(output, 1) < 0) {
      return 3;
    }
    InitStreams();
    PendingIoError = 0;
    Put(StdOut, c.bytes);
    const std::string at_put = reader < 0 ? "" : ReadAvailable(reader);
    EndStatement(StdOut);
    // A terminal passes the bytes on a little later.
    const std::string at_end = reader < 0 ? "" : ReadAvailable(reader, c.target == Target::kTerminal ? 2000 : 0);
    const int32_t code_at_end = PendingIoError;
    const uint32_t held_at_end = StdOut.position;
    const bool open_at_end = StdOut.mode == TStreamMode::kOutput;
    const bool char_device = StdOut.charDevice;
    CloseStream(StdOut);
    const std::string at_close = reader < 0 ? "" : ReadAvailable(reader);
    const std::string observed = Observed(at_put, at_end, at_close, code_at_end, held_at_end, open_at_end,
                                          char_device, PendingIoError);
    return write(2, observed.data(), observed.size()) == static_cast<ssize_t>(observed.size()) ? 0 : 4;
  });
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, Observed(c.at_put, c.at_end, c.at_close, c.code_at_end, c.held_at_end, c.open_at_end,
                              c.char_device, c.code_at_close));
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, RealOutputTest,
    ::testing::Values(
        // A pipe gets full buffers at once and the rest at the close.
        RealOutputCase{"APipe", Target::kPipe, Pattern(130), Pattern(128), "", Pattern(2, 128), 0, 2, true, false,
                       0},
        // A regular file gets nothing before the close.
        RealOutputCase{"ARegularFile", Target::kRegularFile, "zadejte r:", "", "", "zadejte r:", 0, 10, true, false,
                       0},
        // The null device is a character device that takes everything.
        RealOutputCase{"TheNullDevice", Target::kNullDevice, std::string(500, ' '), "", "", "", 0, 0, true, true,
                       0},
        // A full device gives disk full and the bytes are discarded.
        RealOutputCase{"AFullDevice", Target::kFullDevice, "zadejte r:", "", "", "", 112, 0, true, true, 112},
        // A closed descriptor gives 105 and nothing is written.
        RealOutputCase{"AClosedDescriptor", Target::kClosed, "zadejte r:", "", "", "", 105, 0, false, false, 105},
        // A pipe whose reader has gone gives 232 at the close, and the process lives.
        RealOutputCase{"APipeWithoutReader", Target::kPipeNoReader, "zadejte r:", "", "", "", 0, 10, true, false,
                       232},
        // On a terminal the prompt is readable before any input is given: at the statement end.
        RealOutputCase{"ATerminal", Target::kTerminal, "zadejte r:", "", "zadejte r:", "", 0, 0, true, true, 0}),
    [](const ::testing::TestParamInfo<RealOutputCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sphere::console
