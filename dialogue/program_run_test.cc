// The whole dialogue in-process over scripted system calls: how a run ends, on every
// target.
#include "dialogue/program_run_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "platform/system_calls.h"
#include "platform/system_error.h"
#include "test_support/recording_system_calls.h"

namespace sphere::dialogue {
namespace {

using test::RecordingSystemCalls;

constexpr platform::Handle kOut = 2;    // standard output in the scripted table
constexpr platform::Handle kError = 3;  // standard error in the scripted table

// The dialogue a radius of 2 gives.
constexpr char kDialogueOf2[] =
    "zadejte r:polomer:   2.00\r\nobjem je:  33.51\r\npovrch je  50.27\r\n";

bool IsSeek(const std::string& call) { return call.starts_with("SetFilePointerEx("); }

// A seek that moves the input's offset, rather than asking where it is.
bool IsMove(const std::string& call) { return IsSeek(call) && call.ends_with("FILE_BEGIN)"); }

TEST(DialogueEnd, ClosesStandardOutputAfterTheLastWrite) {
  RecordingSystemCalls fake;
  fake.AddInput("2\n\n");
  EXPECT_EQ(fake.RunToExit(RunDialogueInProcess), 0u);
  EXPECT_EQ(fake.written_on[kOut], kDialogueOf2);
  EXPECT_EQ(fake.written_on.count(kError), 0u);
#if defined(_WIN32)
  EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "CloseHandle(2)"), 0);  // a lost write fails at WriteFile there
#else
  const auto close = std::find(fake.calls.begin(), fake.calls.end(), "CloseHandle(2)");
  ASSERT_NE(close, fake.calls.end());
  const auto last_write = std::find_if(fake.calls.rbegin(), fake.calls.rend(),
                                       [](const std::string& call) { return call.rfind("WriteFile(2,", 0) == 0; });
  ASSERT_NE(last_write, fake.calls.rend());
  EXPECT_LT(last_write.base() - 1, close);
  EXPECT_EQ(*(close + 1), "ExitProcess(0)");  // after the close, nothing but the end
  EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "CloseHandle(2)"), 1);
#endif
}

#if !defined(_WIN32)
// A close that reports a lost write is an I/O error of the final check, like a failed
// write there; the lines already written stay, and nothing follows the report. The input
// was given back before: nothing touches it after the failed close.
TEST(DialogueEnd, FailedCloseIsReportedWithItsCode) {
  struct Case {
    uint32_t code;
    const char* message;
  } cases[] = {{1117, "I/O error 1117."}, {112, "I/O error 112."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    RecordingSystemCalls fake;
    fake.AddInput("2\n\n3\n\n");
    fake.close_error = c.code;
    EXPECT_EQ(fake.RunToExit(RunDialogueInProcess), 1u);
    EXPECT_EQ(fake.written_on[kOut], kDialogueOf2);
    const std::string& report = fake.written_on[kError];
    EXPECT_EQ(report.rfind("Exception EInOutError in module ", 0), 0u) << report;
    EXPECT_NE(report.find(std::string(".\r\n") + c.message + "\r\n\r\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("Runtime error"), std::string::npos) << report;
    EXPECT_EQ(fake.calls.back(), "ExitProcess(1)");
    const auto close = std::find(fake.calls.begin(), fake.calls.end(), "CloseHandle(2)");
    ASSERT_NE(close, fake.calls.end());
    EXPECT_LT(std::find(fake.calls.begin(), fake.calls.end(), "SetFilePointerEx(1, 3, FILE_BEGIN)"), close);
    EXPECT_FALSE(std::any_of(close, fake.calls.end(), IsSeek));
    EXPECT_EQ(fake.input_offset, 3);
  }
}
#endif

// A write of the final flush that fails with no space, as a write that writes nothing
// does on POSIX, is reported, and the run ends at once.
TEST(DialogueEnd, FinalWriteWithNoSpaceIsReported) {
  RecordingSystemCalls fake;
  fake.AddInput("2\n\n");
  fake.write_error = 112;
  fake.writes_before_error = 0;
  EXPECT_EQ(fake.RunToExit(RunDialogueInProcess), 1u);
  EXPECT_EQ(fake.written_on.count(kOut), 0u);
  EXPECT_EQ(fake.calls.back(), "ExitProcess(1)");
}

// A disk file is left just past the bytes the dialogue consumed; the offset is set from the
// file's start, where the last fill left it less the bytes the buffer holds unread.
TEST(DialogueEnd, GivesUnreadInputBackToADiskFile) {
  struct Case {
    const char* name;
    std::string input;
    uint32_t file_type;
    int64_t offset;    // the input's offset at the end
    bool moved;        // whether the end moved it
  } cases[] = {
      {"two more lines", "2\n\n3\n\n", platform::kFileTypeDisk, 3, true},
      {"CR LF lines", "2\r\n\r\n3\r\n", platform::kFileTypeDisk, 5, true},
      {"a 26 that ended the input is consumed", std::string("2\n\x1a" "3\n", 5), platform::kFileTypeDisk, 3, true},
      {"a 26 not reached is not", std::string("2\n\n\x1a" "3\n", 6), platform::kFileTypeDisk, 3, true},
      {"unread bytes of an earlier buffer are gone already", "2" + std::string(200, ' ') + "\n\nrest",
       platform::kFileTypeDisk, 203, true},
      {"the end of the file", "2\n\n", platform::kFileTypeDisk, 3, false},
      {"the planted end is no byte", "2\n", platform::kFileTypeDisk, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSystemCalls fake;
    fake.file_type = c.file_type;
    fake.AddInput(c.input);
    EXPECT_EQ(fake.RunToExit(RunDialogueInProcess), 0u);
    EXPECT_EQ(fake.input_offset, c.offset);
    EXPECT_EQ(std::count_if(fake.calls.begin(), fake.calls.end(), IsMove), c.moved ? 1 : 0);
  }
}

// A terminal or a pipe keeps no offset: it is not asked for one.
TEST(DialogueEnd, LeavesAPipeOrATerminalAlone) {
  for (const uint32_t type : {platform::kFileTypePipe, platform::kFileTypeChar}) {
    SCOPED_TRACE(type);
    RecordingSystemCalls fake;
    fake.file_type = type;
    fake.AddInput("2\n\n3\n\n");
    EXPECT_EQ(fake.RunToExit(RunDialogueInProcess), 0u);
    EXPECT_FALSE(std::any_of(fake.calls.begin(), fake.calls.end(), IsSeek));
  }
}

// A reported error leaves the file just past what the run consumed, as the normal end
// does, so that the next run takes the next radius; the report stays the only one.
TEST(DialogueEnd, GivesUnreadInputBackAfterAReportedError) {
  struct Case {
    const char* name;
    std::string input;
    uint32_t write_error;
    const char* message;  // nullptr where every write fails, the report's too
    int64_t offset;
  } cases[] = {
      {"invalid input: after its line", "abc\n2\n\n", 0, "Invalid numeric input.", 4},
      {"an overflow: after its number", "1e400\n2\n\n", 0, "Floating point overflow.", 5},
      {"a failed write", "2\n\n3\n\n", 112, nullptr, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSystemCalls fake;
    fake.AddInput(c.input);
    fake.write_error = c.write_error;
    fake.writes_before_error = 0;
    EXPECT_EQ(fake.RunToExit(RunDialogueInProcess), 1u);
    if (c.message != nullptr) {
      const std::string& report = fake.written_on[kError];
      EXPECT_TRUE(report.ends_with(std::string(".\r\n") + c.message + "\r\n\r\n")) << report;
      EXPECT_EQ(report.find("Exception"), report.rfind("Exception")) << report;
    }
    EXPECT_EQ(fake.input_offset, c.offset);
    EXPECT_EQ(std::count_if(fake.calls.begin(), fake.calls.end(), IsMove), 1);
  }
}

// The give-back fails, or the probe at the open could not learn where the input stands:
// at the normal end, with bytes left unread, that is the run's I/O error, reported after
// the lines; with nothing unread there is nothing to give back and nothing to report;
// after another error the first report stands and nothing is added.
TEST(DialogueEnd, FailedGiveBackIsReportedOnlyAtTheNormalEnd) {
  constexpr size_t kNoSeekError = SIZE_MAX;
  struct Case {
    const char* name;
    std::string input;
    uint32_t file_type;         // kFileTypeUnknown: the probe of the type fails
    size_t seeks_before_error;  // the probe asks where the offset is, the check asks again, then the move
    uint32_t exit_code;
    std::string out;
    const char* message;  // nullptr for no report
  } cases[] = {
      {"the probe of the type", "2\n\n3\n\n", platform::kFileTypeUnknown, kNoSeekError, 1, kDialogueOf2,
       "I/O error 1117."},
      {"the probe of the offset", "2\n\n3\n\n", platform::kFileTypeDisk, 0, 1, kDialogueOf2, "I/O error 1117."},
      {"the check", "2\n\n3\n\n", platform::kFileTypeDisk, 1, 1, kDialogueOf2, "I/O error 1117."},
      {"the move", "2\n\n3\n\n", platform::kFileTypeDisk, 2, 1, kDialogueOf2, "I/O error 1117."},
      {"the probe of the type, nothing unread", "2\n\n", platform::kFileTypeUnknown, kNoSeekError, 0, kDialogueOf2,
       nullptr},
      {"the probe of the offset, nothing unread", "2\n\n", platform::kFileTypeDisk, 0, 0, kDialogueOf2, nullptr},
      {"the probe of the type after invalid input", "abc\n2\n\n", platform::kFileTypeUnknown, kNoSeekError, 1,
       "zadejte r:", "Invalid numeric input."},
      {"the probe of the offset after invalid input", "abc\n2\n\n", platform::kFileTypeDisk, 0, 1, "zadejte r:",
       "Invalid numeric input."},
      {"the check after invalid input", "abc\n2\n\n", platform::kFileTypeDisk, 1, 1, "zadejte r:",
       "Invalid numeric input."},
      {"the move after invalid input", "abc\n2\n\n", platform::kFileTypeDisk, 2, 1, "zadejte r:",
       "Invalid numeric input."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSystemCalls fake;
    fake.AddInput(c.input);
    fake.file_type_of[1] = c.file_type;  // standard input's handle
    fake.file_type_error = platform::kErrorIoDevice;
    if (c.seeks_before_error != kNoSeekError) {
      fake.seek_error = platform::kErrorIoDevice;
      fake.seeks_before_error = c.seeks_before_error;
    }
    EXPECT_EQ(fake.RunToExit(RunDialogueInProcess), c.exit_code);
    EXPECT_EQ(fake.written_on[kOut], c.out);
    EXPECT_EQ(fake.calls.back(), "ExitProcess(" + std::to_string(c.exit_code) + ")");
    if (c.message == nullptr) {
      EXPECT_EQ(fake.written_on.count(kError), 0u);
      continue;
    }
    const std::string& report = fake.written_on[kError];
    EXPECT_EQ(report.rfind("Exception EInOutError in module ", 0), 0u) << report;
    EXPECT_TRUE(report.ends_with(std::string(".\r\n") + c.message + "\r\n\r\n")) << report;
    EXPECT_EQ(report.find("Exception"), report.rfind("Exception")) << report;
  }
}

// After a failed read the file's offset is unknown: nothing is given back, even when a
// later read of the run succeeded, and the reads, which had grown while a give-back was
// due, ask for 128 bytes again.
TEST(DialogueEnd, LeavesTheInputAloneAfterAFailedRead) {
  RecordingSystemCalls fake;
  fake.AddInput(std::string(128, ' '));
  fake.AddReadFailure(platform::kErrorIoDevice);
  fake.AddInput("2\n\n3\n\n");
  EXPECT_EQ(fake.RunToExit(RunDialogueInProcess), 1u);
  EXPECT_TRUE(fake.written_on[kError].ends_with(".\r\nI/O error 1117.\r\n\r\n")) << fake.written_on[kError];
  std::vector<std::string> reads;
  std::copy_if(fake.calls.begin(), fake.calls.end(), std::back_inserter(reads),
               [](const std::string& call) { return call.starts_with("ReadFile(1, "); });
  EXPECT_EQ(reads, (std::vector<std::string>{"ReadFile(1, 128)", "ReadFile(1, 256)", "ReadFile(1, 128)"}));
  EXPECT_FALSE(std::any_of(fake.calls.begin(), fake.calls.end(), IsMove));
}

}  // namespace
}  // namespace sphere::dialogue
