// The dialogue on a terminal: a pseudo-terminal stands for the console.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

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

// Statement 8 fails when the terminal goes away; its offset differs from that of
// statement 2, and both stay the same from run to run.
std::string FailingOffset(bool at_the_wait, const ReadingCall& reading) {
  TerminalRun run(ProgramCommand(ProgramPath()));
  run.ReadUntil("zadejte r:");
  if (at_the_wait) {
    run.Type("2\n");
    run.ReadUntil("povrch je  50.27\r\n");
    EXPECT_TRUE(run.WaitUntilReading(reading)) << "never seen in the call " << reading.line_start;
    run.HangUp();
  } else {
    run.Type("abc\n");
  }
  const ChildResult end = run.Wait();
  EXPECT_EQ(end.exit_code, 1);
  const std::string message = at_the_wait ? "I/O error 1117." : "Invalid numeric input.";
  std::string offset;
  EXPECT_TRUE(IsReport(end.err, "sphere", "EInOutError", message, &offset)) << end.err;
  return offset;
}

TEST(Terminal, FailedStatementsHaveTheirOwnStableOffsets) {
  // The hang-up must come while the program is blocked in its read at the wait.
  const ReadingCall reading = LearnReadingCall(ProgramCommand(ProgramPath()));
  if (reading.line_start.empty()) GTEST_SKIP() << "cannot see when the program reads: " << reading.why_unseen;
  const std::string read_radius = FailingOffset(false, reading);
  const std::string wait = FailingOffset(true, reading);
  EXPECT_NE(read_radius, wait);
  EXPECT_EQ(FailingOffset(false, reading), read_radius);
  EXPECT_EQ(FailingOffset(true, reading), wait);
}

}  // namespace
}  // namespace sphere::e2e
