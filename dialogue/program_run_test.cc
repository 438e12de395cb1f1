// The whole dialogue in-process over scripted system calls: how a run ends, on every
// target.
#include "dialogue/program_run_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/system_calls.h"
#include "test_support/recording_system_calls.h"

namespace sphere::dialogue {
namespace {

using test::RecordingSystemCalls;

constexpr platform::Handle kOut = 2;    // standard output in the scripted table
constexpr platform::Handle kError = 3;  // standard error in the scripted table

// The dialogue a radius of 2 gives.
constexpr char kDialogueOf2[] =
    "zadejte r:polomer:   2.00\r\nobjem je:  33.51\r\npovrch je  50.27\r\n";

bool Called(const RecordingSystemCalls& fake, const std::string& call) {
  return std::find(fake.calls.begin(), fake.calls.end(), call) != fake.calls.end();
}

TEST(DialogueEnd, ClosesStandardOutputAfterTheLastWrite) {
  RecordingSystemCalls fake;
  fake.AddInput("2\n\n");
  EXPECT_EQ(fake.RunToExit(RunDialogueInProcess), 0u);
  EXPECT_EQ(fake.written_on[kOut], kDialogueOf2);
  EXPECT_EQ(fake.written_on.count(kError), 0u);
#if defined(_WIN32)
  EXPECT_FALSE(Called(fake, "CloseHandle(2)"));  // a lost write fails at WriteFile there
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
// write there; the lines already written stay, and nothing follows the report.
TEST(DialogueEnd, FailedCloseIsReportedWithItsCode) {
  struct Case {
    uint32_t code;
    const char* message;
  } cases[] = {{1117, "I/O error 1117."}, {112, "I/O error 112."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    RecordingSystemCalls fake;
    fake.AddInput("2\n\n");
    fake.close_error = c.code;
    EXPECT_EQ(fake.RunToExit(RunDialogueInProcess), 1u);
    EXPECT_EQ(fake.written_on[kOut], kDialogueOf2);
    const std::string& report = fake.written_on[kError];
    EXPECT_EQ(report.rfind("Exception EInOutError in module ", 0), 0u) << report;
    EXPECT_NE(report.find(std::string(".\r\n") + c.message + "\r\n\r\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("Runtime error"), std::string::npos) << report;
    EXPECT_EQ(fake.calls.back(), "ExitProcess(1)");
    EXPECT_FALSE(Called(fake, "SetFilePointerEx(1, -0)"));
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

// At the normal end a disk file is left just past the bytes the dialogue consumed.
TEST(DialogueEnd, GivesUnreadInputBackToADiskFile) {
  struct Case {
    const char* name;
    std::string input;
    uint32_t file_type;
    const char* seek;  // the expected call, or nullptr for none
  } cases[] = {
      {"two more lines", "2\n\n3\n\n", platform::kFileTypeDisk, "SetFilePointerEx(1, -3)"},
      {"CR LF lines", "2\r\n\r\n3\r\n", platform::kFileTypeDisk, "SetFilePointerEx(1, -3)"},
      {"a 26 that ended the input is consumed", std::string("2\n\x1a" "3\n", 5), platform::kFileTypeDisk,
       "SetFilePointerEx(1, -2)"},
      {"a 26 not reached is not", std::string("2\n\n\x1a" "3\n", 6), platform::kFileTypeDisk,
       "SetFilePointerEx(1, -3)"},
      {"the end of the file", "2\n\n", platform::kFileTypeDisk, nullptr},
      {"the planted end is no byte", "2\n", platform::kFileTypeDisk, nullptr},
      {"a pipe is left as it is", "2\n\n3\n\n", platform::kFileTypePipe, nullptr},
      {"a terminal is left as it is", "2\n\n3\n\n", platform::kFileTypeChar, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSystemCalls fake;
    fake.file_type = c.file_type;
    fake.AddInput(c.input);
    EXPECT_EQ(fake.RunToExit(RunDialogueInProcess), 0u);
    const auto seeks = std::count_if(fake.calls.begin(), fake.calls.end(),
                                     [](const std::string& call) { return call.rfind("SetFilePointerEx", 0) == 0; });
    EXPECT_EQ(seeks, c.seek != nullptr ? 1 : 0);
    if (c.seek != nullptr) {
      EXPECT_TRUE(Called(fake, c.seek));
    }
  }
}

// Unread bytes of an earlier buffer are gone already; only the last buffer's count.
TEST(DialogueEnd, GivesBackOnlyTheLastBuffersUnreadBytes) {
  RecordingSystemCalls fake;
  fake.AddInput("2" + std::string(200, ' ') + "\n\nrest");
  EXPECT_EQ(fake.RunToExit(RunDialogueInProcess), 0u);
  EXPECT_TRUE(Called(fake, "SetFilePointerEx(1, -4)"));
}

// An error ends the run where it is: the input is not touched.
TEST(DialogueEnd, LeavesTheInputAloneAfterAnError) {
  RecordingSystemCalls fake;
  fake.AddInput("x\n\n3\n");
  EXPECT_EQ(fake.RunToExit(RunDialogueInProcess), 1u);
  EXPECT_NE(fake.written_on[kError].find("Invalid numeric input."), std::string::npos);
  EXPECT_FALSE(std::any_of(fake.calls.begin(), fake.calls.end(),
                           [](const std::string& call) { return call.rfind("SetFilePointerEx", 0) == 0; }));
}

}  // namespace
}  // namespace sphere::dialogue
