#include "console/stream_output.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/pending_io_error.h"
#include "console/text_stream.h"
#include "platform/write_signals.h"
#include "platform/recording_system_calls.h"
#include "platform/redirected_descriptor.h"
#include "platform/system_calls.h"

namespace sphere::console {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using platform::RecordingSystemCalls;
using platform::RedirectedDescriptor;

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
  EXPECT_THAT(fake.calls, ElementsAre("WideCharToMultiByte(65001, 10, 0)", "WideCharToMultiByte(65001, 10, 10)",
                                      "GetStdHandle(-11)", "GetFileType(2)", "WideCharToMultiByte(65001, 8, 0)",
                                      "WideCharToMultiByte(65001, 8, 8)"));
  fake.calls.clear();
  CloseStream(StdOut);
  EXPECT_THAT(fake.calls, ElementsAre("WriteFile(2, 20)"));
  EXPECT_EQ(fake.written, "zadejte r:polomer:\r\n");
  // The handle stays open (no CloseHandle above) and the stream stays usable.
  EXPECT_EQ(StdOut.mode, TStreamMode::Output);
}

TEST_F(OutputStreamTest, ACharacterDeviceIsWrittenAtEveryStatementEnd) {
  fake.fileType = platform::kFileTypeChar;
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
  fake.fileType = platform::kFileTypeUnknown;
  Put(StdOut, "lost");
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-11)", "GetFileType(2)", "CloseHandle(2)"));
  EXPECT_EQ(PendingIoError, 105);
  EXPECT_EQ(StdOut.mode, TStreamMode::Closed);

  PendingIoError = 0;
  fake.calls.clear();
  EndStatement(StdOut);
  FlushOutput(StdOut);
  CloseStream(StdOut);
  EXPECT_EQ(PendingIoError, 0) << "a closed stream adds no code at the statement end";
  EXPECT_TRUE(fake.calls.empty());

  // The next use opens again.
  fake.fileType = platform::kFileTypePipe;
  Put(StdOut, "kept");
  CloseStream(StdOut);
  EXPECT_THAT(fake.calls, ElementsAreArray(OpenedThen({"WriteFile(2, 4)"})));
  EXPECT_EQ(fake.written, "kept");
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(OutputStreamTest, AFailedGetStdHandleGives105AndIsRetriedAtTheNextUse) {
  fake.stdHandles[platform::kStdOutputHandle] = platform::kInvalidHandleValue;
  fake.stdHandleError = 6;
  Put(StdOut, "lost");
  EXPECT_THAT(fake.calls, ElementsAre("GetStdHandle(-11)"));
  EXPECT_EQ(PendingIoError, 105);  // replaces the system's code
  EXPECT_EQ(StdOut.mode, TStreamMode::Closed);

  fake.stdHandles[platform::kStdOutputHandle] = 2;
  PendingIoError = 0;
  fake.calls.clear();
  Put(StdOut, "kept");
  CloseStream(StdOut);
  EXPECT_THAT(fake.calls, ElementsAreArray(OpenedThen({"WriteFile(2, 4)"})));
  EXPECT_EQ(fake.written, "kept");
}

TEST_F(OutputStreamTest, AFailedWriteDiscardsHeldBytesAndDropsTheRestOfThatPut) {
  Put(StdOut, Pattern(100));
  fake.writeError = 112;
  Put(StdOut, Pattern(300, 100));  // 28 fill the buffer, its write fails, 272 are dropped
  EXPECT_THAT(fake.calls, ElementsAreArray(OpenedThen({"WriteFile(2, 128)"})));
  EXPECT_EQ(PendingIoError, 112);
  EXPECT_EQ(StdOut.position, 0u);

  // Later writes start with an empty buffer; nothing of the failed bytes returns.
  fake.writeError = 0;
  Put(StdOut, "after");
  CloseStream(StdOut);
  EXPECT_EQ(fake.written, "after");
}

TEST_F(OutputStreamTest, AFailedWriteAtAStatementEndOrCloseStoresItsCode) {
  fake.fileType = platform::kFileTypeChar;
  fake.writeError = 232;
  Put(StdOut, "x");
  EndStatement(StdOut);
  EXPECT_EQ(PendingIoError, 232);
  EXPECT_EQ(StdOut.position, 0u);

  fake.fileType = platform::kFileTypeDisk;
  InitStreams();
  PendingIoError = 0;
  fake.writeError = 5;
  Put(StdOut, "y");
  CloseStream(StdOut);
  EXPECT_EQ(PendingIoError, 5);
}

TEST_F(OutputStreamTest, DrainBufferReturnsTheCodeAndStoresNothing) {
  EXPECT_EQ(DrainBuffer(StdOut), 0u);  // nothing held: no call, not even an open
  EXPECT_TRUE(fake.calls.empty());
  Put(StdOut, "abc");
  fake.writeError = 1117;
  EXPECT_EQ(DrainBuffer(StdOut), 1117u);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(StdOut.position, 0u);
  fake.writeError = 0;
  Put(StdOut, "de");
  EXPECT_EQ(DrainBuffer(StdOut), 0u);
  EXPECT_EQ(fake.written, "de");
}

struct SpacesCase {
  int32_t count;
  int32_t pendingBefore;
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
    SCOPED_TRACE(::testing::Message() << c.count << " spaces, pending " << c.pendingBefore);
    SetUp();
    fake.written.clear();
    PendingIoError = c.pendingBefore;
    EXPECT_EQ(&PutSpaces(StdOut, c.count), &StdOut);
    EXPECT_EQ(fake.written, std::string(c.written, ' '));
    EXPECT_EQ(Held(StdOut), std::string(c.held, ' '));
    EXPECT_EQ(PendingIoError, c.pendingBefore);
  }
}

TEST_F(OutputStreamTest, PutSpacesStopsAfterThePieceWhoseWriteFailed) {
  Put(StdOut, Pattern(100));
  fake.writeError = 112;
  PutSpaces(StdOut, 150);  // the first piece fills the buffer and fails
  EXPECT_THAT(fake.calls, ElementsAreArray(OpenedThen({"WriteFile(2, 128)"})));
  EXPECT_EQ(StdOut.position, 0u);
  EXPECT_EQ(PendingIoError, 112);
}

TEST_F(OutputStreamTest, PutSpacesOfNothingDoesNotOpenTheStream) {
  for (int32_t count : {0, -1, -200, INT32_MIN}) PutSpaces(StdOut, count);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(StdOut.mode, TStreamMode::Closed);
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

TEST_F(OutputStreamTest, AnEmptyTextStillOpensTheStream) {
  PutText(StdOut, u"");
  EXPECT_EQ(StdOut.mode, TStreamMode::Output);
  EXPECT_THAT(fake.calls, ElementsAre("WideCharToMultiByte(65001, 0, 0)", "GetStdHandle(-11)", "GetFileType(2)"));
}

// Real descriptors, no fake: StdOut over whatever descriptor 1 is made to be.
class RealOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitStreams();
    PendingIoError = 0;
  }
};

std::string ReadAvailable(int fd) {
  std::string bytes;
  char chunk[512];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) return bytes;
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) return bytes;
    bytes.append(chunk, static_cast<size_t>(got));
  }
}

TEST_F(RealOutputTest, APipeGetsFullBuffersAtOnceAndTheRestAtCloseStream) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string bytes = Pattern(130);
  std::string atOnce, afterClose;
  {
    RedirectedDescriptor output(1, fds[1]);
    Put(StdOut, bytes);
    EndStatement(StdOut);
    atOnce = ReadAvailable(fds[0]);
    CloseStream(StdOut);
    afterClose = ReadAvailable(fds[0]);
  }
  close(fds[0]);
  close(fds[1]);
  EXPECT_FALSE(StdOut.charDevice);
  EXPECT_EQ(atOnce, bytes.substr(0, 128));
  EXPECT_EQ(afterClose, bytes.substr(128));
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(RealOutputTest, ARegularFileGetsNothingBeforeCloseStream) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  struct stat before {}, after {};
  {
    RedirectedDescriptor output(1, fileno(file));
    PutText(StdOut, u"zadejte r:");
    EndStatement(StdOut);
    fstat(fileno(file), &before);
    CloseStream(StdOut);
    fstat(fileno(file), &after);
  }
  EXPECT_EQ(before.st_size, 0);
  EXPECT_EQ(after.st_size, 10);
  char contents[16] = {};
  EXPECT_EQ(pread(fileno(file), contents, sizeof contents, 0), 10);
  EXPECT_STREQ(contents, "zadejte r:");
  std::fclose(file);
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(RealOutputTest, TheNullDeviceIsACharacterDeviceThatTakesEverything) {
  const int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  {
    RedirectedDescriptor output(1, null);
    PutSpaces(StdOut, 500);
    PutLineEnd(StdOut);
  }
  close(null);
  EXPECT_TRUE(StdOut.charDevice);
  EXPECT_EQ(StdOut.position, 0u);
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(RealOutputTest, AFullDeviceGivesDiskFullAndDiscardsTheBytes) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  {
    RedirectedDescriptor output(1, full);
    PutText(StdOut, u"zadejte r:");
    EndStatement(StdOut);
  }
  close(full);
  EXPECT_EQ(PendingIoError, 112);
  EXPECT_EQ(StdOut.position, 0u);
}

TEST_F(RealOutputTest, AClosedDescriptorGives105AndWritesNothing) {
  {
    RedirectedDescriptor output(1, -1);
    PutText(StdOut, u"zadejte r:");
    EndStatement(StdOut);
  }
  EXPECT_EQ(PendingIoError, 105);
  EXPECT_EQ(StdOut.mode, TStreamMode::Closed);
}

// In a child process: SIGPIPE is ignored for the whole process, as at start-up.
TEST_F(RealOutputTest, APipeWhoseReaderHasGoneGives232AndTheProcessLives) {
  EXPECT_EXIT(
      {
        platform::IgnoreWriteSignals();
        int fds[2];
        if (pipe(fds) != 0 || dup2(fds[1], 1) < 0) _exit(1);
        close(fds[0]);
        PutText(StdOut, u"zadejte r:");
        FlushOutput(StdOut);
        _exit(PendingIoError);
      },
      ::testing::ExitedWithCode(232), "");
}

TEST_F(RealOutputTest, OnATerminalThePromptIsReadableBeforeAnyInputIsGiven) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::string beforeEnd, afterEnd;
  {
    RedirectedDescriptor output(1, slave);
    PutText(StdOut, u"zadejte r:");
    beforeEnd = ReadAvailable(master);
    EndStatement(StdOut);
    pollfd ready{master, POLLIN, 0};
    poll(&ready, 1, 2000);
    afterEnd = ReadAvailable(master);
  }
  close(slave);
  close(master);
  EXPECT_TRUE(StdOut.charDevice);
  EXPECT_EQ(beforeEnd, "");
  EXPECT_EQ(afterEnd, "zadejte r:");
  EXPECT_EQ(PendingIoError, 0);
}

}  // namespace
}  // namespace sphere::console
