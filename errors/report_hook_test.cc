#include "errors/report_hook.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "console/stream_output.h"
#include "console/text_stream.h"
#include "errors/end_run.h"
#include "errors/install_error_kinds.h"
#include "testing/child_process.h"

namespace sphere::errors {
namespace {

// A shut-down step that marks on stderr when it ran.
void MarkShutDown() {
  if (write(STDERR_FILENO, "|shut down", 10) < 0) _exit(99);
}

// The report comes first, then the shut-down, then the exit with code 1.
TEST(ReportHookDeathTest, ReportsThenShutsDownAndExitsWithOne) {
  const test::ChildResult output = test::RunToTheEnd(
      [] {
        console::InitStreams();
        AddShutDownStep(MarkShutDown);
        InstallErrorKinds();
        console::PutText(console::StdOut, u"zadejte r:");
        ReportHook(new EOverflow(u"Floating point overflow"), nullptr);
      },
      1);
  EXPECT_EQ(output.out, "zadejte r:");
  EXPECT_TRUE(output.err.starts_with("Exception EOverflow in module ")) << output.err;
  EXPECT_TRUE(output.err.ends_with(" at 00000000.\r\nFloating point overflow.\r\n\r\n|shut down")) << output.err;
}

TEST(ReportHook, IsInstalledOnlyWithTheMachinery) {
  EXPECT_EQ(ReportHook, nullptr);
  InstallErrorKinds();
  EXPECT_EQ(ReportHook, &ReportAndEndRun);
  RemoveErrorKinds();
  EXPECT_EQ(ReportHook, nullptr);
}

}  // namespace
}  // namespace sphere::errors
