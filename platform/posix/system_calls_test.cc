// What the POSIX stand-ins do beyond what both twins promise (platform/system_calls_test.cc):
// EINTR and EAGAIN carried through, the errno mapping, sockets, block devices and a pipe's
// offset, and the stand-in's own UTF-8 (escaped bytes, the fill without counting first).
#include "platform/real_system_calls.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/posix/utf8.h"
#include "platform/system_error.h"
#include "test_support/child_process.h"
#include "test_support/native_handles.h"

namespace sphere::platform {
namespace {

using std::chrono::milliseconds;
using test::HandleOf;
using test::Pipe;

// Makes fd's reads and writes fail with EAGAIN where they would wait.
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

// Anything that is neither a device nor a disk is a pipe.
TEST(PosixGetFileType, ASocketIsAPipe) {
  RealSystemCalls calls;
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  EXPECT_EQ(calls.GetFileType(HandleOf(sockets[0])), kFileTypePipe);
  close(sockets[0]);
  close(sockets[1]);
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

// lseek fails with ESPIPE (Windows leaves a pipe's offset undefined).
TEST(PosixSetFilePointerEx, APipeKeepsNoOffset) {
  RealSystemCalls calls;
  Pipe pipe;
  int64_t offset = -1;
  EXPECT_FALSE(calls.SetFilePointerEx(pipe.reader.handle(), 0, &offset, kFileCurrent));
}

TEST(PosixReadFile, RetriesWhenASignalInterruptsTheWait) {
  RealSystemCalls calls;
  Pipe pipe;
  // The writer sends long after the signal has cut into the wait.
  test::ForkedChild late([&] {
    Sleep(milliseconds(400));
    return write(pipe.writer.native(), "7", 1) == 1 ? 0 : 1;
  });
  uint8_t buffer[128];
  uint32_t delivered = 0;
  bool ok;
  {
    InterruptingAlarm alarm(milliseconds(100), milliseconds(0));
    ok = calls.ReadFile(pipe.reader.handle(), buffer, sizeof buffer, delivered);
  }
  EXPECT_EQ(late.Wait().exit_code, 0);
  EXPECT_EQ(interruptions.load(), 1);
  ASSERT_TRUE(ok) << calls.GetLastError();
  EXPECT_EQ(std::string(buffer, buffer + delivered), "7");
}

TEST(PosixReadFile, WaitsOnANonBlockingDescriptorUntilTheWriterSends) {
  RealSystemCalls calls;
  Pipe pipe;
  SetNonBlocking(pipe.reader.native());
  test::ForkedChild late([&] {
    Sleep(milliseconds(100));
    return write(pipe.writer.native(), "late", 4) == 4 ? 0 : 1;
  });
  uint8_t buffer[128];
  uint32_t delivered = 0;
  const bool ok = calls.ReadFile(pipe.reader.handle(), buffer, sizeof buffer, delivered);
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
}

// Writes a megabyte into a pipe that holds far less, read slowly on the other side while
// a signal arrives every few milliseconds: every partial write, EAGAIN and interrupted
// wait must be carried through to the last byte.
class PosixWriteFileTest : public ::testing::TestWithParam<bool> {};

TEST_P(PosixWriteFileTest, CompletesShortWritesUntilEveryByteIsOut) {
  const bool non_blocking = GetParam();
  RealSystemCalls calls;
  Pipe pipe;
  if (non_blocking) SetNonBlocking(pipe.writer.native());
  std::string sent(1 << 20, '\0');
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 % 251);
  // The reader checks what arrives against its own copy of sent: 0 when all of it came
  // in order, 2 when a byte differs, 3 when it came short.
  test::ForkedChild reader([&] {
    pipe.writer.Close();
    char chunk[4096];
    size_t received = 0;
    for (int reads = 0;; ++reads) {
      if (reads % 16 == 0) Sleep(milliseconds(5));  // lets the pipe fill up again
      const ssize_t got = read(pipe.reader.native(), chunk, sizeof chunk);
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
  pipe.reader.Close();
  uint32_t written = 0;
  bool ok;
  {
    InterruptingAlarm alarm(milliseconds(2), milliseconds(2));
    ok = calls.WriteFile(pipe.writer.handle(), reinterpret_cast<const uint8_t*>(sent.data()),
                         static_cast<uint32_t>(sent.size()), written);
  }
  pipe.writer.Close();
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
}

// A read of the empty pipe and a write to the full one (both non-blocking) while no
// descriptor may be polled: what each gives and its code, and what the write wrote.
// UBSan checks a call's object through a pipe of its own, which the limit refuses: these
// calls go unchecked.
__attribute__((no_sanitize("vptr"))) std::string WaitWithoutDescriptors(int empty, int full) {
  RealSystemCalls calls;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return "no limit";
  const rlim_t allowed = limit.rlim_cur;
  limit.rlim_cur = 0;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return "no limit";
  uint8_t byte = 0;
  uint32_t count = 9;
  const bool read = calls.ReadFile(HandleOf(empty), &byte, 1, count);
  const uint32_t read_error = calls.GetLastError();
  const bool wrote = calls.WriteFile(HandleOf(full), &byte, 1, count);
  const uint32_t write_error = calls.GetLastError();
  limit.rlim_cur = allowed;  // the child's end may open files again
  setrlimit(RLIMIT_NOFILE, &limit);
  return std::to_string(read) + " " + std::to_string(read_error) + ", " + std::to_string(wrote) + " " +
         std::to_string(write_error) + " after " + std::to_string(count);
}

// A wait the system refuses fails the read or the write with its code: poll gives EINVAL
// for more descriptors than the limit allows, here a limit of none.
TEST(PosixReadFileAndWriteFile, AWaitTheSystemRefusesFailsWithItsCode) {
  const test::ChildResult run = test::RunInChild([] {
    int empty[2], full[2];
    if (pipe2(empty, O_NONBLOCK) != 0 || pipe2(full, O_NONBLOCK) != 0) return 2;
    static const char kChunk[4096] = {};
    while (write(full[1], kChunk, sizeof kChunk) > 0) {
    }
    const std::string told = WaitWithoutDescriptors(empty[0], full[1]);
    return write(STDERR_FILENO, told.data(), told.size()) == static_cast<ssize_t>(told.size()) ? 0 : 4;
  });
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "0 87, 0 87 after 0");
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

}  // namespace
}  // namespace sphere::platform
