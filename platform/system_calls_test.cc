// What both twins of the real calls promise through system_calls.h, on real handles of
// the system being built for; what one system alone does is tested in its own folder.
#include "platform/real_system_calls.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/system_error.h"
#include "test_support/native_handles.h"
#include "test_support/recording_system_calls.h"

namespace sphere::platform {
namespace {

using test::HandleOf;
using test::OwnedHandle;
using test::Pipe;

#if defined(_WIN32)
// A seek before a file's start fails with Windows' own code for it.
constexpr uint32_t kNegativeSeekError = ERROR_NEGATIVE_SEEK;
// A pipe whose writer has gone, all it wrote read, fails the next read: kErrorBrokenPipe.
constexpr bool kAPipesEndFailsTheRead = true;
// A code page Windows has none of.
constexpr uint32_t kUnknownCodePage = 12345;
// The ANSI code page this Windows is set to.
uint32_t SystemAnsiCodePage() { return ::GetACP(); }
#else
// EINVAL, mapped.
constexpr uint32_t kNegativeSeekError = kErrorInvalidParameter;
// A pipe whose writer has gone, all it wrote read, gives 0 bytes: the end of input.
constexpr bool kAPipesEndFailsTheRead = false;
// Windows' Western page: the stand-in knows only the three pages it writes UTF-8 for.
constexpr uint32_t kUnknownCodePage = 1252;
// Always UTF-8.
uint32_t SystemAnsiCodePage() { return kCodePageUtf8; }
#endif

// The bytes of text, as the calls take them.
const uint8_t* Bytes(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// The next byte a one-byte read gives; -1 when the read fails or gives none.
int NextByte(RealSystemCalls& calls, Handle handle) {
  uint8_t byte = 0;
  uint32_t delivered = 0;
  return calls.ReadFile(handle, &byte, 1, delivered) && delivered == 1 ? byte : -1;
}

// Makes the last error a failed conversion's (kErrorInvalidParameter), so that another
// code seen after the next call is that call's own.
void SetAnotherLastError(RealSystemCalls& calls) {
  calls.WideCharToMultiByte(kUnknownCodePage, u"x", nullptr, 0);
  EXPECT_EQ(calls.GetLastError(), kErrorInvalidParameter);
}

// Each in turn is put on the null device (the runner may have left standard input
// closed), then taken away. What the calls gave is checked after the scopes: a failure
// message written while standard output or error is replaced would be lost.
TEST(SystemCalls, GetStdHandleGivesEachStandardHandleOrTheNullHandleWhereThereIsNone) {
  RealSystemCalls calls;
  const OwnedHandle null = test::OpenNullDevice();
  for (const int32_t which : {kStdInputHandle, kStdOutputHandle, kStdErrorHandle}) {
    Handle held, given, missing;
    {
      const test::ReplacedStdHandle on_null(which, null.native());
      held = HandleOf(test::NativeStdHandle(which));
      given = calls.GetStdHandle(which);
    }
    {
      const test::ReplacedStdHandle none(which, test::kNoNativeHandle);
      missing = calls.GetStdHandle(which);
    }
    EXPECT_EQ(given, held) << which;
    EXPECT_EQ(missing, kNullHandle) << which;
  }
  // The runner's own output and error are there.
  for (const int32_t which : {kStdOutputHandle, kStdErrorHandle}) {
    EXPECT_EQ(calls.GetStdHandle(which), HandleOf(test::NativeStdHandle(which))) << which;
  }
}

TEST(SystemCalls, GetStdHandleRejectsOtherNumbersWithTheInvalidHandleCode) {
  RealSystemCalls calls;
  for (const int32_t which : {-13, -9, 0, 1, 42}) {
    SetAnotherLastError(calls);
    EXPECT_EQ(calls.GetStdHandle(which), kInvalidHandleValue) << which;
    EXPECT_EQ(calls.GetLastError(), kErrorInvalidHandle) << which;
  }
}

TEST(SystemCalls, EveryCallOnTheNullHandleFailsAsOnAnInvalidHandle) {
  RealSystemCalls calls;
  uint8_t buffer[8] = {'x'};
  uint32_t count = 0;
  int64_t offset = -1;
  const struct {
    const char* call;
    std::function<bool()> fails;
  } cases[] = {
      {"GetFileType", [&] { return calls.GetFileType(kNullHandle) == kFileTypeUnknown; }},
      {"ReadFile", [&] { return !calls.ReadFile(kNullHandle, buffer, sizeof buffer, count); }},
      {"WriteFile", [&] { return !calls.WriteFile(kNullHandle, buffer, 1, count); }},
      {"SetFilePointerEx", [&] { return !calls.SetFilePointerEx(kNullHandle, 0, &offset, kFileCurrent); }},
      {"CloseHandle", [&] { return !calls.CloseHandle(kNullHandle); }},
  };
  for (const auto& c : cases) {
    SetAnotherLastError(calls);
    EXPECT_TRUE(c.fails()) << c.call;
    EXPECT_EQ(calls.GetLastError(), kErrorInvalidHandle) << c.call;
  }
}

TEST(SystemCalls, GetFileTypeTellsCharacterDevicesFromDisksAndPipes) {
  RealSystemCalls calls;
  const OwnedHandle null = test::OpenNullDevice();
  const OwnedHandle file = test::OpenTempFile();
  const Pipe pipe;
  const struct {
    const char* what;
    Handle handle;
    uint32_t type;
  } cases[] = {
      {"the null device", null.handle(), kFileTypeChar},
      {"a disk file", file.handle(), kFileTypeDisk},
      {"a pipe's reader", pipe.reader.handle(), kFileTypePipe},
      {"a pipe's writer", pipe.writer.handle(), kFileTypePipe},
  };
  for (const auto& c : cases) EXPECT_EQ(calls.GetFileType(c.handle), c.type) << c.what;
}

// A closed handle is gone: it has no type, and closing it again fails.
TEST(SystemCalls, CloseHandleClosesAHandleAndFailsOnOneClosedAlready) {
  RealSystemCalls calls;
  const test::NativeHandle null = test::OpenNullDevice().Release();
  EXPECT_TRUE(calls.CloseHandle(HandleOf(null)));
  EXPECT_FALSE(test::IsOpen(null));
  SetAnotherLastError(calls);
  EXPECT_EQ(calls.GetFileType(HandleOf(null)), kFileTypeUnknown);
  EXPECT_EQ(calls.GetLastError(), kErrorInvalidHandle);
  SetAnotherLastError(calls);
  EXPECT_FALSE(calls.CloseHandle(HandleOf(null)));
  EXPECT_EQ(calls.GetLastError(), kErrorInvalidHandle);
}

TEST(SystemCalls, TheNullDeviceTakesEveryByteAndReadsAsTheEndAtOnce) {
  RealSystemCalls calls;
  const OwnedHandle null = test::OpenNullDevice();
  const std::string bytes(300, 'x');
  uint32_t written = 0;
  EXPECT_TRUE(calls.WriteFile(null.handle(), Bytes(bytes), 300, written));
  EXPECT_EQ(written, 300u);
  uint8_t buffer[8];
  uint32_t delivered = 99;
  EXPECT_TRUE(calls.ReadFile(null.handle(), buffer, sizeof buffer, delivered));
  EXPECT_EQ(delivered, 0u);
}

// Bytes arrive as they were written, those of the top half too, whether the writer is
// still there or has gone; once it has gone and all has arrived, the pipe ends as the
// system ends one (kAPipesEndFailsTheRead).
TEST(SystemCalls, APipeDeliversItsBytesAsWrittenThenItsEnd) {
  RealSystemCalls calls;
  const struct {
    std::string_view sent;
    bool writer_gone_first;  // closed before the read that takes the bytes
  } cases[] = {
      {"abc", true},
      {"2.5 \xff", false},
      {"7", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    Pipe pipe;
    uint32_t written = 0;
    ASSERT_TRUE(calls.WriteFile(pipe.writer.handle(), Bytes(c.sent), static_cast<uint32_t>(c.sent.size()), written));
    EXPECT_EQ(written, c.sent.size());
    if (c.writer_gone_first) pipe.writer.Close();
    uint8_t buffer[128];
    uint32_t delivered = 0;
    ASSERT_TRUE(calls.ReadFile(pipe.reader.handle(), buffer, sizeof buffer, delivered));
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(buffer), delivered), c.sent);
    pipe.writer.Close();
    SetAnotherLastError(calls);
    delivered = 99;
    EXPECT_EQ(calls.ReadFile(pipe.reader.handle(), buffer, sizeof buffer, delivered), !kAPipesEndFailsTheRead);
    EXPECT_EQ(delivered, 0u);
    if (kAPipesEndFailsTheRead) {
      EXPECT_EQ(calls.GetLastError(), kErrorBrokenPipe);
    }
  }
}

// CR, LF and ^Z are bytes like any other; after the end the offset is the file's length,
// and a read after a move from the start gives the byte there.
TEST(SystemCalls, ADiskFileGivesBackWhatWasWrittenThenTheEnd) {
  RealSystemCalls calls;
  const OwnedHandle file = test::OpenTempFile();
  uint32_t written = 0;
  ASSERT_TRUE(calls.WriteFile(file.handle(), Bytes("12\r\n\x1a"), 5, written));
  EXPECT_EQ(written, 5u);
  ASSERT_TRUE(calls.SetFilePointerEx(file.handle(), 0, nullptr, kFileBegin));
  uint8_t buffer[128];
  uint32_t delivered = 0;
  ASSERT_TRUE(calls.ReadFile(file.handle(), buffer, sizeof buffer, delivered));
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(buffer), delivered), "12\r\n\x1a");
  ASSERT_TRUE(calls.ReadFile(file.handle(), buffer, sizeof buffer, delivered));
  EXPECT_EQ(delivered, 0u);
  int64_t offset = -1;
  ASSERT_TRUE(calls.SetFilePointerEx(file.handle(), 0, &offset, kFileCurrent));
  EXPECT_EQ(offset, 5);
  ASSERT_TRUE(calls.SetFilePointerEx(file.handle(), 2, &offset, kFileBegin));
  EXPECT_EQ(offset, 2);
  EXPECT_EQ(NextByte(calls, file.handle()), '\r');
}

TEST(SystemCalls, SetFilePointerExMovesAFilesOffsetAndTellsWhereItIs) {
  RealSystemCalls calls;
  const OwnedHandle file = test::OpenTempFile();
  const Handle handle = file.handle();
  uint32_t written = 0;
  ASSERT_TRUE(calls.WriteFile(handle, Bytes("0123456789"), 10, written));
  int64_t offset = -1;
  ASSERT_TRUE(calls.SetFilePointerEx(handle, 0, &offset, kFileCurrent));
  EXPECT_EQ(offset, 10);
  ASSERT_TRUE(calls.SetFilePointerEx(handle, 3, &offset, kFileBegin));
  EXPECT_EQ(offset, 3);
  ASSERT_TRUE(calls.SetFilePointerEx(handle, 2, nullptr, kFileCurrent));
  EXPECT_EQ(NextByte(calls, handle), '5');
  // No offset before the start: the offset stays where it was.
  EXPECT_FALSE(calls.SetFilePointerEx(handle, -1, &offset, kFileBegin));
  EXPECT_EQ(calls.GetLastError(), kNegativeSeekError);
  EXPECT_EQ(NextByte(calls, handle), '6');
}

TEST(SystemCalls, GetACPGivesTheSystemsAnsiCodePage) {
  RealSystemCalls calls;
  EXPECT_EQ(calls.GetACP(), SystemAnsiCodePage());
}

// The size first, then the bytes into a buffer of just that size.
TEST(SystemCalls, WideCharToMultiByteAsksTheSizeThenFills) {
  RealSystemCalls calls;
  const struct {
    uint32_t code_page;
    std::u16string_view text;
    std::string_view bytes;
  } cases[] = {
      {kCodePageUtf8, u"r\u00E9\u20AC", "r\xC3\xA9\xE2\x82\xAC"},  // 1 + 2 + 3 bytes
      {kCodePageUtf8, u"\u00E9", "\xC3\xA9"},
#if defined(_WIN32)
      {1252, u"polomer: \u20AC", "polomer: \x80"},  // the euro sign has a byte of its own there
      {1252, u"\u4E00", "?"},                     // no mapping: Windows' own replacement
      {437, u"\u00E9", "\x82"},                     // the OEM page of the United States
#else
      // The stand-in writes UTF-8 for the ANSI and the OEM code page too.
      {kCodePageAnsi, u"r\u00E9\u20AC", "r\xC3\xA9\xE2\x82\xAC"},
      {kCodePageOem, u"r\u00E9\u20AC", "r\xC3\xA9\xE2\x82\xAC"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code_page);
    const int32_t size = calls.WideCharToMultiByte(c.code_page, c.text, nullptr, 0);
    ASSERT_EQ(size, static_cast<int32_t>(c.bytes.size()));
    std::string bytes(static_cast<size_t>(size), '\0');
    ASSERT_EQ(calls.WideCharToMultiByte(c.code_page, c.text, reinterpret_cast<uint8_t*>(bytes.data()), size), size);
    EXPECT_EQ(bytes, c.bytes);
  }
}

// Each code differs from the one before it, so that each is the failed call's own.
TEST(SystemCalls, WideCharToMultiByteFailsForASmallBufferOrAnUnknownCodePage) {
  RealSystemCalls calls;
  const struct {
    uint32_t code_page;
    std::u16string_view text;
    int32_t capacity;
    uint32_t error;
  } cases[] = {
      {kCodePageUtf8, u"\u20AC\u20AC", 5, kErrorInsufficientBuffer},
      {kUnknownCodePage, u"abc", 8, kErrorInvalidParameter},
      {kCodePageAnsi, u"zadejte r:", 3, kErrorInsufficientBuffer},
      {kCodePageUtf8, u"abc", -1, kErrorInvalidParameter},  // no room is negative
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code_page);
    uint8_t out[8];
    EXPECT_EQ(calls.WideCharToMultiByte(c.code_page, c.text, out, c.capacity), 0);
    EXPECT_EQ(calls.GetLastError(), c.error);
  }
}

TEST(ReplaceSystemCalls, RoutesEveryCallThroughTheInstalledTableAndRestores) {
  const OwnedHandle null = test::OpenNullDevice();
  const test::ReplacedStdHandle input(kStdInputHandle, null.native());
  {
    test::RecordingSystemCalls fake;
    fake.std_handles[kStdInputHandle] = 42;
    EXPECT_EQ(GetStdHandle(kStdInputHandle), 42);
    uint32_t written = 0;
    EXPECT_TRUE(WriteFile(42, Bytes("hi"), 2, written));
    EXPECT_THAT(fake.calls, ::testing::ElementsAre("GetStdHandle(-10)", "WriteFile(42, 2)"));
    EXPECT_EQ(fake.written, "hi");
  }
  EXPECT_EQ(GetStdHandle(kStdInputHandle), HandleOf(test::NativeStdHandle(kStdInputHandle)));
}

// nullptr puts the real calls back in place of whatever table is installed, and gives
// that table back.
TEST(ReplaceSystemCalls, NullReinstallsTheRealCalls) {
  const OwnedHandle null = test::OpenNullDevice();
  const test::ReplacedStdHandle input(kStdInputHandle, null.native());
  test::RecordingSystemCalls fake;
  fake.std_handles[kStdInputHandle] = 42;
  EXPECT_EQ(ReplaceSystemCalls(nullptr), &fake);
  EXPECT_EQ(GetStdHandle(kStdInputHandle), HandleOf(test::NativeStdHandle(kStdInputHandle)));
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_NE(ReplaceSystemCalls(&fake), &fake);
  EXPECT_EQ(GetStdHandle(kStdInputHandle), 42);
}

}  // namespace
}  // namespace sphere::platform
