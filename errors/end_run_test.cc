#include "errors/end_run.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string_view>

#include "console/stream_output.h"
#include "console/text_stream.h"
#include "errors/run_error.h"
#include "testing/child_process.h"

namespace sphere::errors {
namespace {

void Say(std::string_view text) {
  if (write(STDOUT_FILENO, text.data(), text.size()) < 0) _exit(99);
}

void StepA() { Say("A"); }
void StepB() { Say("B"); }
void StepC() { Say("C"); }
// A shut-down step that ends the run again, with another code.
void StepEndingAgain() {
  Say("E");
  EndRun(9);
}

TEST(EndRunDeathTest, RunsTheStepsInReverseOrderAndExitsWithTheCode) {
  const test::ChildResult output = test::RunToTheEnd(
      [] {
        AddShutDownStep(StepA);
        AddShutDownStep(StepB);
        AddShutDownStep(StepC);
        EndRun(7);
      },
      7);
  EXPECT_EQ(output.out, "CBA");
  EXPECT_EQ(output.err, "");
}

// An EndRun from inside a step carries on with the steps not yet run, each once; the
// last exit code is the process's.
TEST(EndRunDeathTest, AnEndFromInsideAStepRunsTheRestOnceAndItsCodeWins) {
  const test::ChildResult output = test::RunToTheEnd(
      [] {
        AddShutDownStep(StepA);
        AddShutDownStep(StepB);
        AddShutDownStep(StepEndingAgain);
        AddShutDownStep(StepC);
        EndRun(0);
      },
      9);
  EXPECT_EQ(output.out, "CEBA");
}

// A due run-time error writes its line, after what StdOut held and before the shut-down.
TEST(EndRunDeathTest, ADueRunTimeErrorWritesItsLineBeforeTheShutDown) {
  const test::ChildResult output = test::RunToTheEnd(
      [] {
        console::InitStreams();
        console::PutText(console::StdOut, u"held");
        AddShutDownStep(StepA);
        RunError(205, reinterpret_cast<const void*>(0x00401234));
      },
      205);
  EXPECT_EQ(output.out, "heldRuntime error 205 at 00401234\r\nA");
  EXPECT_EQ(output.err, "");
}

TEST(EndRunDeathTest, NoDueRunTimeErrorWritesNoLine) {
  const test::ChildResult output = test::RunToTheEnd(
      [] {
        console::InitStreams();
        console::PutText(console::StdOut, u"held");
        EndRun(0);
      },
      0);
  EXPECT_EQ(output.out, "");  // without a shut-down step nothing closes StdOut
}

}  // namespace
}  // namespace sphere::errors
