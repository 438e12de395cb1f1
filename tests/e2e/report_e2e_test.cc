// Errors that reach the top level of the built program: the report on standard error,
// what standard output received, and the exit code.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

#include "testing/renamed_copy.h"
#include "testing/temp_dir.h"
#include "tests/e2e/sphere_program.h"

namespace sphere::e2e {
namespace {

using test::ChildResult;
using test::CommandSetup;
using test::InputKind;
using test::OutputKind;
using test::TempDir;

struct FailureCase {
  const char* name;
  InputKind input;
  std::string input_bytes;
  OutputKind output;
  std::string kind;
  std::string message;  // as reported, period included
  std::string out;      // what a file on standard output holds afterwards
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, IsReportedOnStandardErrorWithExitCodeOne) {
  const FailureCase& c = GetParam();
  CommandSetup setup;
  setup.input = c.input;
  setup.input_bytes = c.input_bytes;
  setup.output = c.output;
  const ChildResult run = RunProgram(setup);
  EXPECT_TRUE(IsReport(run.err, "sphere", c.kind, c.message)) << run.err;
  EXPECT_EQ(run.exit_code, 1);
  if (c.output == OutputKind::kFile) {
    EXPECT_EQ(run.out, c.out);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FailureTest,
    testing::Values(
        FailureCase{"MalformedRadius", InputKind::kFile, "abc\n", OutputKind::kFile, "EInOutError",
                    "Invalid numeric input.", "zadejte r:"},
        FailureCase{"MalformedRadiusBeforeMoreText", InputKind::kPipe, "12abc 4\nmore\n", OutputKind::kFile,
                    "EInOutError", "Invalid numeric input.", "zadejte r:"},
        FailureCase{"RadiusBeyondDoubles", InputKind::kFile, "1e400\n", OutputKind::kFile, "EOverflow",
                    "Floating point overflow.", "zadejte r:"},
        FailureCase{"RadiusBeyondExtended", InputKind::kFile, "1e4933\n", OutputKind::kFile, "EOverflow",
                    "Floating point overflow.", "zadejte r:"},
        FailureCase{"VolumeBeyondDoubles", InputKind::kFile, "3.5011360199783605E102\n", OutputKind::kFile,
                    "EOverflow", "Floating point overflow.", "zadejte r:"},
        FailureCase{"FlushBeforeTheReportFails", InputKind::kFile, "abc\n", OutputKind::kPipeNoReader,
                    "EInOutError", "I/O error 232.", ""},
        FailureCase{"OutputClosed", InputKind::kFile, "2\n", OutputKind::kClosed, "EInOutError",
                    "I/O error 105.", ""},
        FailureCase{"InputClosed", InputKind::kClosed, "", OutputKind::kFile, "EInOutError", "I/O error 6.",
                    "zadejte r:"},
        FailureCase{"InputIsADirectory", InputKind::kDirectory, "", OutputKind::kFile, "EInOutError",
                    "I/O error 1.", "zadejte r:"},
        FailureCase{"OutputOnFullDevice", InputKind::kFile, "2\n", OutputKind::kDevFull, "EInOutError",
                    "I/O error 112.", ""}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(ReportModule, FileNameIsWrittenLiterally) {
  for (const std::string name : {"sp%s%n%p", "sph\xc3\xa9re", "a%d%x%%", "sph\xe9re\xff"}) {
    const test::RenamedCopy copy(name, ProgramPath());
    CommandSetup setup;
    setup.input_bytes = "abc\n";
    const ChildResult run = RunProgram(setup, copy.path());
    EXPECT_TRUE(IsReport(run.err, name, "EInOutError", "Invalid numeric input."))
        << run.err;
    EXPECT_EQ(run.exit_code, 1);
  }
}

TEST(ReportOffset, StaysTheSameBetweenRunsOfOneBinary) {
  CommandSetup setup;
  setup.input_bytes = "abc\n";
  const std::string first = RunProgram(setup).err;
  const std::string second = RunProgram(setup).err;
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

// A file system with no room left: the lines stay in the buffer until the final
// close, whose failure is not reported.
TEST(ReportFullFileSystem, FinalCloseFailsUnreported) {
  TempDir dir;
  if (mount("sphere-full", dir.path().c_str(), "tmpfs", 0, "size=4k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  const std::string filler = dir.path() + "/filler";
  {
    FILE* f = fopen(filler.c_str(), "w");
    std::string block(4096, 'x');
    while (f != nullptr && fwrite(block.data(), 1, block.size(), f) == block.size() && fflush(f) == 0) {
    }
    if (f != nullptr) fclose(f);
  }
  // The output file lives on the full file system.
  const std::string out = dir.path() + "/out";
  CommandSetup setup;
  setup.input_bytes = "2\n";
  setup.output = OutputKind::kFile;
  setup.output_path = out;
  const ChildResult run = RunProgram(setup);
  umount(dir.path().c_str());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace sphere::e2e
