// The dialogue on a terminal: a pseudo-terminal stands for the console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"
#include "test_support/terminal_run.h"
#include "tests/e2e/sphere_program.h"

namespace sphere::e2e {
namespace {

using test::ChildResult;
using test::LearnReadingCall;
using test::ReadingCall;
using test::TerminalRun;

TEST(Terminal, PromptShowsBeforeInputAndTheProgramWaitsForOneMoreLine) {
  TerminalRun run(ProgramCommand(ProgramPath()));
  EXPECT_EQ(run.ReadUntil("zadejte r:"), "zadejte r:");
  ASSERT_TRUE(run.StillRunningAfter(std::chrono::milliseconds(200)));
  run.Type("2\r\n");
  const std::string screen = run.ReadUntil("povrch je  50.27\r\n");
  EXPECT_EQ(screen, "zadejte r:polomer:   2.00\r\nobjem je:  33.51\r\npovrch je  50.27\r\n");
  EXPECT_TRUE(run.StillRunningAfter(std::chrono::milliseconds(300)));
  run.Type("\r\n");
  const ChildResult end = run.Wait();
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.err, "");
}

// The statements that can fail on a terminal that goes away.
enum class Failing {
  kReadRadius,  // statement 2, given a radius that is no number
  kResultLine,  // statement 5, the terminal gone while the radius comes from a pipe
  kWait,        // statement 8, the terminal gone while the program waits at it
};

// The offset of the failing statement's report.
std::string FailingOffset(Failing failing, const ReadingCall& reading) {
  const test::TempDir dir;
  const std::string radius = dir.path() + "/radius";
  std::vector<std::string> command = ProgramCommand(ProgramPath());
  if (failing == Failing::kResultLine) {
    EXPECT_EQ(mkfifo(radius.c_str(), 0600), 0);
    command.insert(command.begin(), {"/bin/sh", "-c", "f=$1; shift; exec \"$@\" <\"$f\"", "sh", radius});
  }
  TerminalRun run(command);
  // Opened once the shell opens it to read: the open of each end waits for the other.
  const int feed = failing == Failing::kResultLine ? open(radius.c_str(), O_WRONLY) : -1;
  run.ReadUntil("zadejte r:");
  switch (failing) {
    case Failing::kReadRadius:
      run.Type("abc\n");
      break;
    case Failing::kResultLine:
      run.HangUp();
      EXPECT_EQ(write(feed, "2\n", 2), 2);
      close(feed);
      break;
    case Failing::kWait:
      run.Type("2\n");
      run.ReadUntil("povrch je  50.27\r\n");
      EXPECT_TRUE(run.WaitUntilReading(reading)) << "never seen in the call " << reading.line_start;
      run.HangUp();
      break;
  }
  const ChildResult end = run.Wait();
  EXPECT_EQ(end.exit_code, 1);
  const std::string message = failing == Failing::kReadRadius ? "Invalid numeric input." : "I/O error 1117.";
  std::string offset;
  EXPECT_TRUE(IsReport(end.err, "sphere", "EInOutError", message, &offset)) << end.err;
  return offset;
}

// Each failing statement has an offset of its own, the same from run to run.
TEST(Terminal, FailedStatementsHaveTheirOwnStableOffsets) {
  // The hang-up at the wait must come while the program is blocked in its read.
  const ReadingCall reading = LearnReadingCall(ProgramCommand(ProgramPath()));
  if (reading.line_start.empty()) GTEST_SKIP() << "cannot see when the program reads: " << reading.why_unseen;
  const std::string read_radius = FailingOffset(Failing::kReadRadius, reading);
  const std::string result_line = FailingOffset(Failing::kResultLine, reading);
  const std::string wait = FailingOffset(Failing::kWait, reading);
  EXPECT_NE(read_radius, wait);
  EXPECT_NE(result_line, read_radius);
  EXPECT_NE(result_line, wait);
  EXPECT_EQ(FailingOffset(Failing::kReadRadius, reading), read_radius);
  EXPECT_EQ(FailingOffset(Failing::kResultLine, reading), result_line);
  EXPECT_EQ(FailingOffset(Failing::kWait, reading), wait);
}

}  // namespace
}  // namespace sphere::e2e
