#include "platform/real_system_calls.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/posix/utf8.h"
#include "platform/system_error.h"
#include "test_support/child_process.h"
#include "test_support/recording_system_calls.h"
#include "test_support/redirected_descriptor.h"

namespace sphere::platform {
namespace {

using std::chrono::milliseconds;

Handle HandleOf(int fd) { return fd + 1; }

// Both ends of a pipe, closed when the test ends.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  int reader() const { return fds[0]; }
  int writer() const { return fds[1]; }
  void CloseWriter() {
    close(fds[1]);
    fds[1] = -1;
  }
  void CloseReader() {
    close(fds[0]);
    fds[0] = -1;
  }
};

void SetNonBlocking(int fd) { ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0); }

// A SIGALRM handler installed without SA_RESTART, so a blocked read, write or poll
// returns EINTR; counts its deliveries.
std::atomic<int> interruptions{0};
void CountInterruption(int) { interruptions.fetch_add(1); }

// Raises SIGALRM in this process after a delay, then (with a nonzero period) again and
// again until destroyed. A timer rather than a second thread: qemu-user loses track of
// its threads when a signal cuts into a blocked call, so these tests use no threads.
class InterruptingAlarm {
 public:
  InterruptingAlarm(milliseconds first, milliseconds period) {
    struct sigaction action {};
    action.sa_handler = CountInterruption;
    sigemptyset(&action.sa_mask);
    EXPECT_EQ(sigaction(SIGALRM, &action, &previous_), 0);
    interruptions = 0;
    const itimerval timer{Duration(period), Duration(first)};
    EXPECT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);
  }
  ~InterruptingAlarm() {
    const itimerval off{};  // stops before SIGALRM's old action (by default: termination) is back
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous_, nullptr);
  }

 private:
  static timeval Duration(milliseconds ms) {
    return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>(ms.count() % 1000 * 1000)};
  }
  struct sigaction previous_ {};
};

// Sleeps the whole time even when signals arrive.
void Sleep(milliseconds ms) {
  timespec rest{static_cast<time_t>(ms.count() / 1000), static_cast<long>(ms.count() % 1000 * 1000000)};
  while (nanosleep(&rest, &rest) < 0 && errno == EINTR) {
  }
}

TEST(PosixGetStdHandle, GivesDescriptorPlusOneOrNullWhenTheDescriptorIsNotOpen) {
  RealSystemCalls calls;
  const int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  Handle open0, closed0;
  {
    test::RedirectedDescriptor input(0, null);
    open0 = calls.GetStdHandle(kStdInputHandle);
  }
  {
    test::RedirectedDescriptor input(0, -1);
    closed0 = calls.GetStdHandle(kStdInputHandle);
  }
  close(null);
  EXPECT_EQ(open0, 1);
  EXPECT_EQ(closed0, kNullHandle);
  // The test runner's own output and error descriptors are open.
  EXPECT_EQ(calls.GetStdHandle(kStdOutputHandle), 2);
  EXPECT_EQ(calls.GetStdHandle(kStdErrorHandle), 3);
}

TEST(PosixGetStdHandle, RejectsOtherNumbersWithTheInvalidHandleCode) {
  RealSystemCalls calls;
  for (int32_t which : {-13, -9, 0, 1}) {
    EXPECT_EQ(calls.GetStdHandle(which), kInvalidHandleValue) << which;
    EXPECT_EQ(calls.GetLastError(), kErrorInvalidHandle);
  }
}

TEST(PosixGetFileType, TellsCharacterDevicesFromFilesAndPipes) {
  RealSystemCalls calls;
  Pipe pipe;
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int null = open("/dev/null", O_WRONLY);
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);

  EXPECT_EQ(calls.GetFileType(HandleOf(null)), kFileTypeChar);
  EXPECT_EQ(calls.GetFileType(HandleOf(fileno(file))), kFileTypeDisk);
  EXPECT_EQ(calls.GetFileType(HandleOf(pipe.writer())), kFileTypePipe);
  EXPECT_EQ(calls.GetFileType(HandleOf(sockets[0])), kFileTypePipe);

  close(sockets[0]);
  close(sockets[1]);
  close(null);
  std::fclose(file);
  // A descriptor that is not open, and the null handle, have no type.
  EXPECT_EQ(calls.GetFileType(HandleOf(sockets[0])), kFileTypeUnknown);
  EXPECT_EQ(calls.GetLastError(), kErrorInvalidHandle);
  EXPECT_EQ(calls.GetFileType(kNullHandle), kFileTypeUnknown);
}

// A block device is a disk, as a volume is on Windows: it keeps an offset like a file.
TEST(PosixGetFileType, ABlockDeviceIsADisk) {
  RealSystemCalls calls;
  int device = -1;
  for (const char* path : {"/dev/loop0", "/dev/loop1", "/dev/sda", "/dev/vda", "/dev/nvme0n1", "/dev/ram0"}) {
    device = open(path, O_RDONLY);
    if (device >= 0) break;
  }
  if (device < 0) GTEST_SKIP() << "no block device can be opened here (they need root, and a container may have none)";
  EXPECT_EQ(calls.GetFileType(HandleOf(device)), kFileTypeDisk);
  close(device);
}

TEST(PosixSetFilePointerEx, MovesAFilesOffsetAndTellsWhereItIs) {
  RealSystemCalls calls;
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const Handle handle = HandleOf(fileno(file));
  ASSERT_EQ(write(fileno(file), "0123456789", 10), 10);
  int64_t offset = -1;
  ASSERT_TRUE(calls.SetFilePointerEx(handle, 0, &offset, kFileCurrent));
  EXPECT_EQ(offset, 10);
  ASSERT_TRUE(calls.SetFilePointerEx(handle, 3, &offset, kFileBegin));
  EXPECT_EQ(offset, 3);
  ASSERT_TRUE(calls.SetFilePointerEx(handle, 2, nullptr, kFileCurrent));
  char next = 0;
  ASSERT_EQ(read(fileno(file), &next, 1), 1);
  EXPECT_EQ(next, '5');
  // No offset before the start: the offset stays where it was.
  EXPECT_FALSE(calls.SetFilePointerEx(handle, -1, &offset, kFileBegin));
  EXPECT_EQ(calls.GetLastError(), kErrorInvalidParameter);
  EXPECT_EQ(lseek(fileno(file), 0, SEEK_CUR), 6);
  std::fclose(file);

  // A pipe keeps no offset.
  Pipe pipe;
  EXPECT_FALSE(calls.SetFilePointerEx(HandleOf(pipe.reader()), 0, &offset, kFileCurrent));
}

TEST(PosixReadFile, DeliversWhatIsThereThenZeroAtTheEnd) {
  RealSystemCalls calls;
  Pipe pipe;
  ASSERT_EQ(write(pipe.writer(), "abc", 3), 3);
  pipe.CloseWriter();
  uint8_t buffer[128];
  uint32_t delivered = 99;
  ASSERT_TRUE(calls.ReadFile(HandleOf(pipe.reader()), buffer, sizeof buffer, delivered));
  EXPECT_EQ(std::string(buffer, buffer + delivered), "abc");
  ASSERT_TRUE(calls.ReadFile(HandleOf(pipe.reader()), buffer, sizeof buffer, delivered));
  EXPECT_EQ(delivered, 0u);
}

TEST(PosixReadFile, RetriesWhenASignalInterruptsTheWait) {
  RealSystemCalls calls;
  Pipe pipe;
  // The writer sends long after the signal has cut into the wait.
  test::ForkedChild late([&] {
    Sleep(milliseconds(400));
    return write(pipe.writer(), "7", 1) == 1 ? 0 : 1;
  });
  uint8_t buffer[128];
  uint32_t delivered = 0;
  bool ok;
  {
    InterruptingAlarm alarm(milliseconds(100), milliseconds(0));
    ok = calls.ReadFile(HandleOf(pipe.reader()), buffer, sizeof buffer, delivered);
  }
  EXPECT_EQ(late.Wait().exit_code, 0);
  EXPECT_EQ(interruptions.load(), 1);
  ASSERT_TRUE(ok) << calls.GetLastError();
  EXPECT_EQ(std::string(buffer, buffer + delivered), "7");
}

TEST(PosixReadFile, WaitsOnANonBlockingDescriptorUntilTheWriterSends) {
  RealSystemCalls calls;
  Pipe pipe;
  SetNonBlocking(pipe.reader());
  test::ForkedChild late([&] {
    Sleep(milliseconds(100));
    return write(pipe.writer(), "late", 4) == 4 ? 0 : 1;
  });
  uint8_t buffer[128];
  uint32_t delivered = 0;
  const bool ok = calls.ReadFile(HandleOf(pipe.reader()), buffer, sizeof buffer, delivered);
  EXPECT_EQ(late.Wait().exit_code, 0);
  ASSERT_TRUE(ok) << calls.GetLastError();
  EXPECT_EQ(std::string(buffer, buffer + delivered), "late");
}

// A reset is a read error, never the end of input: data the peer sent may be lost.
TEST(PosixReadFile, AResetConnectionIsAReadError) {
  RealSystemCalls calls;
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  // Closing a socket with unread data resets its peer.
  ASSERT_EQ(write(sockets[1], "x", 1), 1);
  close(sockets[0]);
  uint8_t buffer[128];
  uint32_t delivered = 0;
  EXPECT_FALSE(calls.ReadFile(HandleOf(sockets[1]), buffer, sizeof buffer, delivered));
  EXPECT_EQ(calls.GetLastError(), kErrorNetNameDeleted);
  close(sockets[1]);
}

TEST(PosixReadFile, FailuresGiveTheMappedCode) {
  RealSystemCalls calls;
  const int directory = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  uint8_t buffer[128];
  uint32_t delivered = 0;
  EXPECT_FALSE(calls.ReadFile(HandleOf(directory), buffer, sizeof buffer, delivered));
  EXPECT_EQ(calls.GetLastError(), kErrorInvalidFunction);
  close(directory);
  EXPECT_FALSE(calls.ReadFile(kNullHandle, buffer, sizeof buffer, delivered));
  EXPECT_EQ(calls.GetLastError(), kErrorInvalidHandle);
}

// Writes a megabyte into a pipe that holds far less, read slowly on the other side while
// a signal arrives every few milliseconds: every partial write, EAGAIN and interrupted
// wait must be carried through to the last byte.
class PosixWriteFileTest : public ::testing::TestWithParam<bool> {};

TEST_P(PosixWriteFileTest, CompletesShortWritesUntilEveryByteIsOut) {
  const bool non_blocking = GetParam();
  RealSystemCalls calls;
  Pipe pipe;
  if (non_blocking) SetNonBlocking(pipe.writer());
  std::string sent(1 << 20, '\0');
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 % 251);
  // The reader checks what arrives against its own copy of sent: 0 when all of it came
  // in order, 2 when a byte differs, 3 when it came short.
  test::ForkedChild reader([&] {
    pipe.CloseWriter();
    char chunk[4096];
    size_t received = 0;
    for (int reads = 0;; ++reads) {
      if (reads % 16 == 0) Sleep(milliseconds(5));  // lets the pipe fill up again
      const ssize_t got = read(pipe.reader(), chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      if (received + static_cast<size_t>(got) > sent.size() ||
          std::memcmp(chunk, sent.data() + received, static_cast<size_t>(got)) != 0) {
        return 2;
      }
      received += static_cast<size_t>(got);
    }
    return received == sent.size() ? 0 : 3;
  });
  pipe.CloseReader();
  uint32_t written = 0;
  bool ok;
  {
    InterruptingAlarm alarm(milliseconds(2), milliseconds(2));
    ok = calls.WriteFile(HandleOf(pipe.writer()), reinterpret_cast<const uint8_t*>(sent.data()),
                         static_cast<uint32_t>(sent.size()), written);
  }
  pipe.CloseWriter();
  EXPECT_EQ(reader.Wait().exit_code, 0);
  EXPECT_GE(interruptions.load(), 1);
  ASSERT_TRUE(ok) << calls.GetLastError();
  EXPECT_EQ(written, sent.size());
}

INSTANTIATE_TEST_SUITE_P(BlockingAndNot, PosixWriteFileTest, ::testing::Bool());

TEST(PosixWriteFile, FailuresGiveTheMappedCode) {
  RealSystemCalls calls;
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const uint8_t bytes[3] = {'a', 'b', 'c'};
  uint32_t written = 9;
  EXPECT_FALSE(calls.WriteFile(HandleOf(full), bytes, 3, written));
  EXPECT_EQ(calls.GetLastError(), kErrorDiskFull);
  EXPECT_EQ(written, 0u);
  close(full);
  EXPECT_FALSE(calls.WriteFile(kNullHandle, bytes, 3, written));
  EXPECT_EQ(calls.GetLastError(), kErrorInvalidHandle);
}

TEST(PosixCloseHandle, ClosesTheDescriptorAndFailsOnOneNotOpen) {
  RealSystemCalls calls;
  const int fd = open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(calls.CloseHandle(HandleOf(fd)));
  EXPECT_LT(fcntl(fd, F_GETFD), 0);
  EXPECT_FALSE(calls.CloseHandle(HandleOf(fd)));
  EXPECT_EQ(calls.GetLastError(), kErrorInvalidHandle);
}

TEST(PosixCodePage, TheSystemCodePageIsUtf8) {
  RealSystemCalls calls;
  EXPECT_EQ(calls.GetACP(), kCodePageUtf8);
}

TEST(PosixWideCharToMultiByte, AsksTheSizeThenFillsForEveryUtf8CodePage) {
  RealSystemCalls calls;
  const std::u16string text = u"r\u00E9\u20AC";  // 1 + 2 + 3 bytes
  for (uint32_t code_page : {kCodePageAnsi, kCodePageOem, kCodePageUtf8}) {
    const int32_t size = calls.WideCharToMultiByte(code_page, text, nullptr, 0);
    ASSERT_EQ(size, 6) << code_page;
    std::vector<uint8_t> out(static_cast<size_t>(size));
    ASSERT_EQ(calls.WideCharToMultiByte(code_page, text, out.data(), size), 6);
    EXPECT_EQ(std::string(out.begin(), out.end()), "r\xC3\xA9\xE2\x82\xAC");
  }
}

// Only the report's code page writes a file name's escaped bytes back as they were.
TEST(PosixWideCharToMultiByte, OnlyTheOemCodePageGivesEscapedBytesBack) {
  RealSystemCalls calls;
  const std::u16string text{u's', char16_t{0xDCE9}, u'x', char16_t{0xDCFF}, char16_t{0xDBFF}};
  const struct {
    uint32_t code_page;
    std::string expected;
  } cases[] = {
      {kCodePageOem, "s\xE9x\xFF?"},
      {kCodePageAnsi, "s?x??"},
      {kCodePageUtf8, "s?x??"},
  };
  for (const auto& c : cases) {
    const int32_t size = calls.WideCharToMultiByte(c.code_page, text, nullptr, 0);
    ASSERT_EQ(size, static_cast<int32_t>(c.expected.size())) << c.code_page;
    std::vector<uint8_t> out(static_cast<size_t>(size));
    ASSERT_EQ(calls.WideCharToMultiByte(c.code_page, text, out.data(), size), size) << c.code_page;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.expected) << c.code_page;
  }
}

// Whether the buffer is just long enough (counted first) or has room for three bytes a
// unit (filled in one pass), the bytes and the count are the same, and nothing past them
// is written.
TEST(PosixWideCharToMultiByte, GivesTheSameBytesWhateverRoomTheBufferHas) {
  RealSystemCalls calls;
  const struct {
    std::u16string text;
    std::string expected;
  } texts[] = {
      {u"r\u00E9\u20AC", "r\xC3\xA9\xE2\x82\xAC"},       // 3 units, 6 bytes
      {u"\U0001F600", "\xF0\x9F\x98\x80"},                 // a pair: 2 units, 4 bytes
      {u"zadejte r:", "zadejte r:"},                         // ASCII
      {std::u16string{u'a', char16_t{0xD800}}, "a?"},        // an unpaired surrogate
  };
  for (const auto& t : texts) {
    const auto exact = static_cast<int32_t>(t.expected.size());
    const auto longest = static_cast<int32_t>(t.text.size() * kMaxUtf8BytesPerUnit);
    for (const int32_t capacity : {exact, longest - 1, longest, longest + 7}) {
      if (capacity < exact) continue;
      std::vector<uint8_t> out(static_cast<size_t>(capacity) + 1, 0xEE);
      ASSERT_EQ(calls.WideCharToMultiByte(kCodePageUtf8, t.text, out.data(), capacity), exact) << capacity;
      EXPECT_EQ(std::string(out.begin(), out.begin() + exact), t.expected) << capacity;
      EXPECT_TRUE(std::all_of(out.begin() + exact, out.end(), [](uint8_t b) { return b == 0xEE; })) << capacity;
    }
  }
}

TEST(PosixWideCharToMultiByte, FailsForASmallBufferOrAnUnknownCodePage) {
  RealSystemCalls calls;
  uint8_t out[8];
  EXPECT_EQ(calls.WideCharToMultiByte(kCodePageUtf8, u"\u20AC\u20AC", out, 5), 0);
  EXPECT_EQ(calls.GetLastError(), kErrorInsufficientBuffer);
  EXPECT_EQ(calls.WideCharToMultiByte(1252, u"abc", out, 8), 0);
  EXPECT_EQ(calls.GetLastError(), kErrorInvalidParameter);
}

TEST(ReplaceSystemCalls, RoutesEveryCallThroughTheInstalledTableAndRestores) {
  const int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  test::RedirectedDescriptor input(0, null);
  close(null);
  {
    test::RecordingSystemCalls fake;
    fake.std_handles[kStdInputHandle] = 42;
    EXPECT_EQ(GetStdHandle(kStdInputHandle), 42);
    uint32_t written = 0;
    EXPECT_TRUE(WriteFile(42, reinterpret_cast<const uint8_t*>("hi"), 2, written));
    EXPECT_THAT(fake.calls, ::testing::ElementsAre("GetStdHandle(-10)", "WriteFile(42, 2)"));
    EXPECT_EQ(fake.written, "hi");
  }
  EXPECT_EQ(GetStdHandle(kStdInputHandle), 1);
}

}  // namespace
}  // namespace sphere::platform
