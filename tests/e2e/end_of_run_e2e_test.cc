// How a run ends: a failure reported at the close of standard output, a write that writes
// nothing, and standard input left just past the bytes the dialogue consumed.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"
#include "tests/e2e/sphere_program.h"

namespace sphere::e2e {
namespace {

using test::ChildResult;
using test::CommandSetup;
using test::OutputKind;
using test::TempDir;

constexpr char kDialogueOf2[] = "zadejte r:polomer:   2.00\r\nobjem je:  33.51\r\npovrch je  50.27\r\n";
constexpr char kDialogueOf1[] = "zadejte r:polomer:   1.00\r\nobjem je:   4.19\r\npovrch je  12.57\r\n";
constexpr char kDialogueOf3[] = "zadejte r:polomer:   3.00\r\nobjem je: 113.10\r\npovrch je 113.10\r\n";

// strace injects failures into the program's own calls only when it runs natively:
// under qemu-user it would see the emulator's calls.
bool CanInjectFailures() {
  if (!ProgramCommand("").front().empty()) return false;
  return system("command -v strace >/dev/null 2>&1 && strace -qq -o /dev/null true") == 0;
}

// One run on input with every call of syscalls (strace's names, comma-separated) failing as
// inject says ("error=EIO").
ChildResult RunFailingCalls(const std::string& input, const std::string& syscalls, const std::string& inject) {
  CommandSetup setup;
  setup.input_bytes = input;
  return RunProgram(setup, ProgramPath(),
                    {"/usr/bin/strace", "-qq", "-o", "/dev/null", "-e", "trace=" + syscalls, "-e",
                     "inject=" + syscalls + ":" + inject});
}

// The EInOutError report with message on err, or nothing at all where message is null.
void ExpectReportOrNothing(const std::string& err, const char* message) {
  if (message != nullptr) {
    EXPECT_TRUE(IsReport(err, "sphere", "EInOutError", message)) << err;
  } else {
    EXPECT_EQ(err, "");
  }
}

TEST(EndOfRun, CloseOfStandardOutputIsChecked) {
  if (!CanInjectFailures()) GTEST_SKIP() << "needs strace and a natively run program";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer build's program is dynamic: the loader's own closes would take the error";
#endif
  struct Case {
    const char* error;    // what close gives
    int exit_code;
    const char* message;  // the report's, or nullptr for none
  } cases[] = {
      {"EIO", 1, "I/O error 1117."},
      {"ENOSPC", 1, "I/O error 112."},
      {"EDQUOT", 1, "I/O error 112."},
      {"EINTR", 0, nullptr},  // the descriptor is closed all the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ChildResult run = RunFailingCalls("2\n", "close", std::string("error=") + c.error);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.out, kDialogueOf2);
    ExpectReportOrNothing(run.err, c.message);
  }
}

// Every write takes nothing: the output and the report fail alike, and the run ends at once.
TEST(EndOfRun, WriteThatWritesNothingFails) {
  if (!CanInjectFailures()) GTEST_SKIP() << "needs strace and a natively run program";
  CommandSetup setup;
  setup.input_bytes = "2\n";
  setup.timeout = std::chrono::seconds(20);
  const auto start = std::chrono::steady_clock::now();
  const ChildResult run = RunProgram(
      setup, ProgramPath(),
      {"/usr/bin/strace", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:retval=0:when=1+"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_LT(took, std::chrono::seconds(5));
}

// Where standard input stands is learnt once, when it opens: a failed probe leaves bytes
// that the normal end cannot give back, and it says so rather than leave the next run to
// read from the wrong place. With nothing left unread there is nothing to say.
TEST(EndOfRun, AnInputWhoseOffsetCannotBeLearntIsReported) {
  if (!CanInjectFailures()) GTEST_SKIP() << "needs strace and a natively run program";
  struct Case {
    const char* error;  // what lseek gives
    std::string input;
    int exit_code;
    const char* message;  // the report's, or nullptr for none
  } cases[] = {
      {"EIO", "2\n\n3\n\n", 1, "I/O error 1117."},
      {"EPERM", "2\n\n3\n\n", 1, "File access denied."},
      {"ENOSYS", "2\n\n3\n\n", 1, "I/O error 31."},
      {"EIO", "2\n\n", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.error << " with " << c.input.size() << " bytes");
    const ChildResult run = RunFailingCalls(c.input, "lseek,_llseek", std::string("error=") + c.error);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.out, kDialogueOf2);
    ExpectReportOrNothing(run.err, c.message);
  }
}

// A standard descriptor is absent only when the system says so: with its probe denied
// (a seccomp filter gives EPERM) the run goes on and its report still gets out.
TEST(EndOfRun, ADeniedProbeOfTheStandardDescriptorsLeavesThemInUse) {
  if (!CanInjectFailures()) GTEST_SKIP() << "needs strace and a natively run program";
  struct Case {
    std::string input;
    int exit_code;
    std::string out;
    const char* message;
  } cases[] = {
      {"2\n\n", 0, kDialogueOf2, nullptr},
      {"abc\n", 1, "zadejte r:", "Invalid numeric input."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const ChildResult run = RunFailingCalls(c.input, "fcntl,fcntl64", "error=EPERM");
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.out, c.out);
    ExpectReportOrNothing(run.err, c.message);
  }
}

// Runs a shell script with the file as $0 and the program's command as "$@".
ChildResult RunShellOverFile(const char* script, const std::string& file) {
  std::vector<std::string> command = {"/bin/sh", "-c", script, file};
  for (std::string& word : ProgramCommand(ProgramPath())) command.push_back(std::move(word));
  CommandSetup setup;
  setup.command = command;
  setup.output = OutputKind::kPipe;
  return test::RunCommand(setup);
}

// One file of radii serves runs one after another: each finds the file where the one
// before stopped.
TEST(EndOfRun, RunsFromOneFileEachTakeTheirOwnLines) {
  TempDir dir;
  const std::string radii = dir.path() + "/radii";
  struct Case {
    const char* name;
    std::string input;
    std::string out;
  } cases[] = {
      {"LF lines", "2\n\n3\n\n", std::string(kDialogueOf2) + kDialogueOf3},
      {"CR LF lines", "2\r\n\r\n3\r\n\r\n", std::string(kDialogueOf2) + kDialogueOf3},
      {"a long first line", "2" + std::string(300, ' ') + "\nwait\n3\n", std::string(kDialogueOf2) + kDialogueOf3},
      {"a 26 that ends the first run", std::string("2\n\x1a" "3\n", 5), std::string(kDialogueOf2) + kDialogueOf3},
      {"a mebibyte of blanks first, read in growing reads", std::string(1 << 20, ' ') + "2\n\n3\n\n",
       std::string(kDialogueOf2) + kDialogueOf3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(radii, c.input);
    const ChildResult run = RunShellOverFile("{ \"$@\"; \"$@\"; } < \"$0\"", radii);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

// What one run leaves of the file is what a reader after it gets.
TEST(EndOfRun, LeavesTheRestOfTheFileForTheNextReader) {
  TempDir dir;
  const std::string radii = dir.path() + "/radii";
  struct Case {
    const char* name;
    std::string input;
    std::string rest;
  } cases[] = {
      {"third line", "2\n\n3\n", "3\n"},
      {"a 26 not reached stays", std::string("2\n\n\x1a" "3\n", 6), std::string("\x1a" "3\n", 3)},
      {"the end of the file", "2\n", ""},
      {"a waiting line past the first buffer", "2\n" + std::string(500, 'x') + "\nend\n", "end\n"},
      {"a waiting line of a mebibyte", "2\n" + std::string(1 << 20, 'x') + "\nend\n", "end\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(radii, c.input);
    const ChildResult run = RunShellOverFile("{ \"$@\" >/dev/null; cat; } < \"$0\"", radii);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, c.rest);
  }
}


// Three runs from one file, whatever the first run's end: each run after it takes the next
// radius. The exit code of each run follows its output, in brackets.
TEST(EndOfRun, EveryEndLeavesTheNextRadiusForTheNextRun) {
  TempDir dir;
  const std::string radii = dir.path() + "/radii";
  struct Case {
    const char* name;
    const char* first_line;
    const char* first_run;  // the shell's words for the first run
    std::string first_out;
    int first_exit_code;
    const char* kind;     // the first run's report, if any
    const char* message;  // nullptr for none
  } cases[] = {
      {"invalid input", "abc\n", "\"$@\"", "zadejte r:", 1, "EInOutError", "Invalid numeric input."},
      {"an overflow", "1e400\n", "\"$@\"", "zadejte r:", 1, "EOverflow", "Floating point overflow."},
      {"a normal radius", "1\n\n", "\"$@\"", kDialogueOf1, 0, "", nullptr},
      {"a write past the file-size limit", "1\n\n", "( ulimit -f 0; \"$@\" >\"$0.out\" )", "", 1, "EInOutError",
       "I/O error 223."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(radii, std::string(c.first_line) + "2\n\n3\n\n");
    const std::string script = std::string("{ ") + c.first_run + "; echo \"[$?]\"; \"$@\"; echo \"[$?]\"; \"$@\"; " +
                               "echo \"[$?]\"; } < \"$0\"";
    const ChildResult run = RunShellOverFile(script.c_str(), radii);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, c.first_out + "[" + std::to_string(c.first_exit_code) + "]\n" + kDialogueOf2 + "[0]\n" +
                           kDialogueOf3 + "[0]\n");
    if (c.message != nullptr) {
      EXPECT_TRUE(IsReport(run.err, "sphere", c.kind, c.message)) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
  }
}

// A block device keeps an offset as a file does. Making one takes root and a loop device.
TEST(EndOfRun, RunsFromOneBlockDeviceEachTakeTheirOwnLines) {
  if (geteuid() != 0) GTEST_SKIP() << "a loop device takes root";
  TempDir dir;
  const std::string image = dir.path() + "/image";
  std::string bytes = "2\n\n3\n\n";
  bytes.resize(4096, '\0');  // blanks to the device's end
  test::WriteFile(image, bytes);
  CommandSetup attach;
  attach.command = {"/bin/sh", "-c", "losetup --find --show \"$0\" 2>&1", image};
  attach.output = OutputKind::kPipe;
  const ChildResult attached = test::RunCommand(attach);
  std::string device = attached.out.substr(0, attached.out.find('\n'));
  struct stat status {};
  if (attached.exit_code != 0 || stat(device.c_str(), &status) != 0 || !S_ISBLK(status.st_mode)) {
    GTEST_SKIP() << "no loop device can be attached here: " << attached.out;
  }
  const ChildResult run = RunShellOverFile("{ \"$@\"; \"$@\"; } < \"$0\"", device);
  CommandSetup detach;
  detach.command = {"/bin/sh", "-c", "losetup -d \"$0\"", device};
  EXPECT_EQ(test::RunCommand(detach).exit_code, 0);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, std::string(kDialogueOf2) + kDialogueOf3);
}

}  // namespace
}  // namespace sphere::e2e
