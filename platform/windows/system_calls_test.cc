// The real calls on Windows: handles as Windows gives them, Windows' own error codes and
// real code pages.
#include "platform/real_system_calls.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sphere::platform {
namespace {

// HandleToLong keeps the low 32 bits, the same cut RealSystemCalls makes, so handles opened here
// directly can be passed to its calls and compared with its results.
Handle Of(HANDLE handle) { return HandleToLong(handle); }

// A standard handle replaced for one test, and put back.
class ReplacedStdHandle {
 public:
  // The old handle is read in the initializer list, before the body replaces it; the other way
  // round the destructor would put back the replacement.
  ReplacedStdHandle(DWORD which, HANDLE handle) : which_(which), previous_(::GetStdHandle(which)) {
    ::SetStdHandle(which, handle);
  }
  ~ReplacedStdHandle() { ::SetStdHandle(which_, previous_); }
  // A copy would put the old handle back a second time, perhaps over a later replacement.
  ReplacedStdHandle(const ReplacedStdHandle&) = delete;
  ReplacedStdHandle& operator=(const ReplacedStdHandle&) = delete;

 private:
  DWORD which_;
  HANDLE previous_;
};

// Both ends of an anonymous pipe; either may be closed early.
struct Pipe {
  Pipe() { EXPECT_TRUE(::CreatePipe(&read, &write, nullptr, 0)); }
  // Null marks an end that is already closed, so a test may close one early and leave the other to
  // the destructor.
  ~Pipe() {
    if (read != nullptr) ::CloseHandle(read);
    if (write != nullptr) ::CloseHandle(write);
  }
  static void Close(HANDLE& end) {
    ::CloseHandle(end);
    // Without this the destructor would close the same value again, which by then may belong to
    // another object.
    end = nullptr;
  }
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

TEST(WindowsSystemCalls, AProcessWithoutAStandardHandleGetsTheNullHandleThatEveryCallRejects) {
  RealSystemCalls calls;
  // The replacement lasts to the end of the scope, so the calls below run while the process has no
  // standard output.
  const ReplacedStdHandle none(STD_OUTPUT_HANDLE, nullptr);
  const Handle handle = calls.GetStdHandle(kStdOutputHandle);
  ASSERT_EQ(handle, kNullHandle);
  EXPECT_EQ(calls.GetFileType(handle), kFileTypeUnknown);
  uint32_t written = 99;
  EXPECT_FALSE(calls.WriteFile(handle, reinterpret_cast<const uint8_t*>("x"), 1, written));
  // The code is read straight after the failing call, since another API call in between could
  // replace it.
  EXPECT_EQ(calls.GetLastError(), static_cast<uint32_t>(ERROR_INVALID_HANDLE));
}

TEST(WindowsSystemCalls, GivesTheStandardHandlesAsWindowsHasThem) {
  RealSystemCalls calls;
  EXPECT_EQ(calls.GetStdHandle(kStdInputHandle), Of(::GetStdHandle(STD_INPUT_HANDLE)));
  EXPECT_EQ(calls.GetStdHandle(kStdErrorHandle), Of(::GetStdHandle(STD_ERROR_HANDLE)));
  // 42 names none of the three standard handles. Windows answers INVALID_HANDLE_VALUE, which the
  // wrapper turns into kInvalidHandleValue; that is a failure with an error code, unlike the null
  // handle of a process that has no such handle.
  EXPECT_EQ(calls.GetStdHandle(42), kInvalidHandleValue);
  EXPECT_EQ(calls.GetLastError(), static_cast<uint32_t>(ERROR_INVALID_HANDLE));
}

TEST(WindowsSystemCalls, TheNulDeviceIsACharacterDeviceThatTakesEveryByte) {
  RealSystemCalls calls;
  const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  EXPECT_EQ(calls.GetFileType(Of(nul)), kFileTypeChar);
  const std::string bytes(300, 'x');
  uint32_t written = 0;
  EXPECT_TRUE(calls.WriteFile(Of(nul), reinterpret_cast<const uint8_t*>(bytes.data()), 300, written));
  EXPECT_EQ(written, 300u);
  uint8_t buffer[8];
  // Starts at 99 so that the zero below must have been stored by ReadFile.
  uint32_t delivered = 99;
  EXPECT_TRUE(calls.ReadFile(Of(nul), buffer, sizeof buffer, delivered));
  EXPECT_EQ(delivered, 0u);  // the end of input at once
  EXPECT_TRUE(calls.CloseHandle(Of(nul)));
  // Nothing is opened between the two closes, so the value cannot have been given to a new handle
  // and the second close has to fail.
  EXPECT_FALSE(calls.CloseHandle(Of(nul)));
  EXPECT_EQ(calls.GetLastError(), static_cast<uint32_t>(ERROR_INVALID_HANDLE));
}

TEST(WindowsSystemCalls, ADiskFileGivesBackWhatWasWrittenThenTheEnd) {
  RealSystemCalls calls;
  wchar_t directory[MAX_PATH];
  wchar_t path[MAX_PATH];
  ASSERT_NE(::GetTempPathW(MAX_PATH, directory), 0u);
  // With 0 as its number GetTempFileNameW picks an unused name and also creates the file;
  // CREATE_ALWAYS below then opens that empty file over again, and it goes when its handle is
  // closed.
  ASSERT_NE(::GetTempFileNameW(directory, L"sph", 0, path), 0u);
  const HANDLE file = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(calls.GetFileType(Of(file)), kFileTypeDisk);
  uint32_t written = 0;
  // The five bytes are 1, 2, CR, LF and 0x1A. Text-mode input would change the line end and stop
  // at 0x1A, so their return unchanged shows that nothing is translated.
  ASSERT_TRUE(calls.WriteFile(Of(file), reinterpret_cast<const uint8_t*>("12\r\n\x1a"), 5, written));
  EXPECT_EQ(written, 5u);
  // The write left the offset at 5, and reading and writing share it, so without the rewind the
  // read would find the end at once.
  ASSERT_NE(::SetFilePointer(file, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  uint8_t buffer[128];
  uint32_t delivered = 0;
  ASSERT_TRUE(calls.ReadFile(Of(file), buffer, sizeof buffer, delivered));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), delivered), "12\r\n\x1a");
  // At the end of a disk file a read succeeds with zero bytes, whereas a pipe whose writer has
  // gone fails the read.
  ASSERT_TRUE(calls.ReadFile(Of(file), buffer, sizeof buffer, delivered));
  EXPECT_EQ(delivered, 0u);
  // Its offset moves, and is told, from either point.
  int64_t offset = -1;
  // A move by 0 from the current point changes nothing and tells the offset: 5, after the five
  // bytes read.
  ASSERT_TRUE(calls.SetFilePointerEx(Of(file), 0, &offset, kFileCurrent));
  EXPECT_EQ(offset, 5);
  ASSERT_TRUE(calls.SetFilePointerEx(Of(file), 2, &offset, kFileBegin));
  EXPECT_EQ(offset, 2);
  // Offset 2 is the third byte, after 1 and 2, so the one byte read is the CR.
  ASSERT_TRUE(calls.ReadFile(Of(file), buffer, 1, delivered));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), delivered), "\r");
  // A target before the start of the file is refused with a code of its own.
  EXPECT_FALSE(calls.SetFilePointerEx(Of(file), -1, &offset, kFileBegin));
  EXPECT_EQ(calls.GetLastError(), static_cast<uint32_t>(ERROR_NEGATIVE_SEEK));
  ::CloseHandle(file);
}

TEST(WindowsSystemCalls, APipeIsAPipeAndItsBytesArriveAsWritten) {
  RealSystemCalls calls;
  Pipe pipe;
  EXPECT_EQ(calls.GetFileType(Of(pipe.read)), kFileTypePipe);
  uint32_t written = 0;
  // Writer and reader are the same thread, so the bytes must fit the pipe's buffer or the write
  // would wait for ever. 0xFF cannot occur in UTF-8, so its arrival shows that no conversion takes
  // place.
  ASSERT_TRUE(calls.WriteFile(Of(pipe.write), reinterpret_cast<const uint8_t*>("2.5 \xff"), 5, written));
  uint8_t buffer[128];
  uint32_t delivered = 0;
  ASSERT_TRUE(calls.ReadFile(Of(pipe.read), buffer, sizeof buffer, delivered));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), delivered), "2.5 \xff");
}

// No mapping: the codes are those Windows gives for a pipe whose other end has gone.
TEST(WindowsSystemCalls, APipeWhoseReaderHasGoneFailsTheWriteWithNoData) {
  RealSystemCalls calls;
  Pipe pipe;
  Pipe::Close(pipe.read);
  uint32_t written = 0;
  EXPECT_FALSE(calls.WriteFile(Of(pipe.write), reinterpret_cast<const uint8_t*>("zadejte r:"), 10, written));
  EXPECT_EQ(calls.GetLastError(), static_cast<uint32_t>(ERROR_NO_DATA));
}

TEST(WindowsSystemCalls, APipeWhoseWriterHasGoneFailsTheReadWithBrokenPipe) {
  RealSystemCalls calls;
  Pipe pipe;
  uint32_t written = 0;
  ASSERT_TRUE(calls.WriteFile(Of(pipe.write), reinterpret_cast<const uint8_t*>("7"), 1, written));
  Pipe::Close(pipe.write);
  uint8_t buffer[128];
  uint32_t delivered = 0;
  ASSERT_TRUE(calls.ReadFile(Of(pipe.read), buffer, sizeof buffer, delivered));
  EXPECT_EQ(delivered, 1u);  // what was written before arrives first
  // The buffer is drained and no writer is left, so the read fails; the wrapper then sets
  // delivered to 0, replacing the 1 from the read before.
  EXPECT_FALSE(calls.ReadFile(Of(pipe.read), buffer, sizeof buffer, delivered));
  EXPECT_EQ(delivered, 0u);
  EXPECT_EQ(calls.GetLastError(), static_cast<uint32_t>(ERROR_BROKEN_PIPE));
}

TEST(WindowsSystemCalls, ConvertsWithTheRealCodePages) {
  RealSystemCalls calls;
  // The ANSI code page differs between machines, so it is compared with Windows' own answer and
  // not with a fixed number.
  EXPECT_EQ(calls.GetACP(), ::GetACP());
  struct Case {
    uint32_t code_page;
    std::u16string_view text;
    std::string bytes;
  } const cases[] = {
      {1252, u"polomer: \u20AC", "polomer: \x80"},  // the euro sign has a byte of its own there
      {1252, u"\u4E00", "?"},                     // no mapping: Windows' own replacement
      {437, u"\u00E9", "\x82"},                     // the OEM page of the United States
      {kCodePageUtf8, u"\u00E9", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    // With no buffer and capacity 0 the call converts nothing and returns the bytes needed. That
    // is a count of bytes, not characters: U+00E9 takes one in page 437 and two in UTF-8. The
    // text's length is passed explicitly, so no terminating null is counted.
    const int32_t size = calls.WideCharToMultiByte(c.code_page, c.text, nullptr, 0);
    ASSERT_EQ(size, static_cast<int32_t>(c.bytes.size()));
    std::string bytes(static_cast<size_t>(size), '\0');
    EXPECT_EQ(calls.WideCharToMultiByte(c.code_page, c.text, reinterpret_cast<uint8_t*>(bytes.data()), size), size);
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST(WindowsSystemCalls, AConversionIntoTooSmallABufferFails) {
  RealSystemCalls calls;
  uint8_t out[3];
  // Ten ASCII characters cannot fit in 3 bytes. The capacity must not be 0 here, as that would ask
  // for the size and succeed.
  EXPECT_EQ(calls.WideCharToMultiByte(kCodePageAnsi, u"zadejte r:", out, sizeof out), 0);
  EXPECT_EQ(calls.GetLastError(), static_cast<uint32_t>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
}  // namespace sphere::platform
