// Errors that reach the top level of the built program: the report on standard error,
// what standard output received, and the exit code.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "test_support/renamed_copy.h"
#include "test_support/temp_dir.h"
#include "test_support/terminal_run.h"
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
        FailureCase{"RadiusWithTheLastTableExponent", InputKind::kFile, "1e5119\n", OutputKind::kFile,
                    "EOverflow", "Floating point overflow.", "zadejte r:"},
        FailureCase{"RadiusPastThePowerTables", InputKind::kFile, "1e5120\n", OutputKind::kFile, "EOverflow",
                    "Floating point overflow.", "zadejte r:"},
        FailureCase{"NegativeRadiusFarPastThePowerTables", InputKind::kFile, "-7e99999\n", OutputKind::kFile,
                    "EOverflow", "Floating point overflow.", "zadejte r:"},
        FailureCase{"TokenOf65Characters", InputKind::kFile, "2." + std::string(63, '0') + "\n",
                    OutputKind::kFile, "EInOutError", "Invalid numeric input.", "zadejte r:"},
        // Its first 64 characters alone would overflow: the length is checked first.
        FailureCase{"TokenOf65CharactersBeforeItsValue", InputKind::kFile,
                    std::string(58, '0') + "1e49335\n", OutputKind::kFile, "EInOutError",
                    "Invalid numeric input.", "zadejte r:"},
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

// A file system with no room left: the lines stay in the buffer until the checked
// flush after the last statement, whose failure is reported.
TEST(ReportFailedFinalWrite, FullFileSystem) {
  TempDir dir;
  if (mount("sphere-full", dir.path().c_str(), "tmpfs", 0, "size=4k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << "); needs CAP_SYS_ADMIN";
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
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(IsReport(run.err, "sphere", "EInOutError", "I/O error 112.")) << run.err;
  EXPECT_EQ(run.out, "");
}

// A file-size limit of 0: the write fails with EFBIG instead of the signal killing the
// program, and the failure is reported.
TEST(ReportFailedFinalWrite, FileSizeLimit) {
  CommandSetup setup;
  setup.input_bytes = "2\n";
  const ChildResult run = RunProgram(setup, ProgramPath(), {"/bin/sh", "-c", "ulimit -f 0 && exec \"$@\"", "sh"});
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(IsReport(run.err, "sphere", "EInOutError", "I/O error 223.")) << run.err;
  EXPECT_EQ(run.out, "");
}

// A TCP connection on the loopback address whose peer has sent bytes and then reset the
// connection (SO_LINGER 0, then close); the reset is queued behind the bytes. The
// returned descriptor is inheritable, to become a child's standard input.
int ConnectionResetAfter(const std::string& bytes) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  const bool connected =
      listener >= 0 && client >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      listen(listener, 1) == 0 && getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
      connect(client, reinterpret_cast<sockaddr*>(&address), length) == 0;
  const int peer = connected ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  const linger abort_on_close{1, 0};
  const bool reset = peer >= 0 && write(peer, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                     setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close) == 0;
  if (peer >= 0) close(peer);
  if (listener >= 0) close(listener);
  if (!reset) {
    if (client >= 0) close(client);
    return -1;
  }
  return client;
}

// Runs the program with its standard input on a connection reset after sent.
ChildResult RunOnConnectionResetAfter(const std::string& sent) {
  const int connection = ConnectionResetAfter(sent);
  if (connection < 0) {
    ADD_FAILURE() << "no loopback connection: " << std::strerror(errno);
    return ChildResult{};
  }
  CommandSetup setup;
  setup.input = InputKind::kClosed;
  const ChildResult run =
      RunProgram(setup, ProgramPath(), {"/bin/sh", "-c", "exec \"$@\" <&" + std::to_string(connection), "sh"});
  close(connection);
  return run;
}

// A reset is a read error, not the end of input: the part of a number that arrived is
// never taken for the whole of it.
TEST(ReportResetConnection, IsAReadError) {
  const struct {
    std::string sent;  // what the peer sends before the reset
    std::string out;   // what standard output receives
  } cases[] = {
      {"12", "zadejte r:"},
      {"2\n", "zadejte r:polomer:   2.00\r\nobjem je:  33.51\r\npovrch je  50.27\r\n"},
  };
  for (const auto& c : cases) {
    const ChildResult run = RunOnConnectionResetAfter(c.sent);
    EXPECT_EQ(run.exit_code, 1) << c.sent;
    EXPECT_TRUE(IsReport(run.err, "sphere", "EInOutError", "I/O error 64.")) << run.err;
    EXPECT_EQ(run.out, c.out) << c.sent;
  }
}

// The flush after the last statement is checked apart from statement 8: its failure has
// a code address of its own.
TEST(ReportFailedFinalWrite, HasACodeAddressOfItsOwn) {
  std::string wait_check;
  ASSERT_TRUE(IsReport(RunOnConnectionResetAfter("2\n").err, "sphere", "EInOutError", "I/O error 64.", &wait_check));
  CommandSetup setup;
  setup.input_bytes = "2\n";
  setup.output = OutputKind::kPipeNoReader;
  std::string flush_check;
  ASSERT_TRUE(IsReport(RunProgram(setup).err, "sphere", "EInOutError", "I/O error 232.", &flush_check));
  EXPECT_NE(wait_check, flush_check);
}

}  // namespace
}  // namespace sphere::e2e

namespace sphere::e2e {
namespace {

// The program's file removed, or replaced, while the program waits for its input: the
// report still names the file the program was started from.
TEST(ReportModule, IsTheFileAsStartedEvenWhenItIsGone) {
  const struct {
    const char* name;
    const char* change;  // what happens to the file $f once the prompt is out
  } cases[] = {
      {"removed", "rm -f \"$f\""},
      {"replaced", "cp \"$f\" \"$f.new\" && mv -f \"$f.new\" \"$f\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::RenamedCopy copy("sph", ProgramPath());
    const std::string out = copy.path() + ".out";
    // Once the program runs from its file (the file is mapped), the file is changed, and
    // only then does the input bring a malformed radius.
    const std::string script = std::string(
                                   "f=$1 o=$2; shift 2; mkfifo \"$f.in\"; \"$@\" < \"$f.in\" > \"$o\" & pid=$!; "
                                   "exec 3> \"$f.in\"; until grep -q \"$f\\$\" /proc/$pid/maps; do sleep 0.02; done; ") +
                               c.change + "; echo abc >&3; exec 3>&-; wait $pid";
    std::vector<std::string> command = {"/bin/sh", "-c", script, "sh", copy.path(), out};
    for (std::string& word : ProgramCommand(copy.path())) command.push_back(std::move(word));
    CommandSetup setup;
    setup.command = command;
    setup.output = OutputKind::kPipe;
    const ChildResult run = test::RunCommand(setup);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(IsReport(run.err, "sph", "EInOutError", "Invalid numeric input.")) << run.err;
  }
}

// The emulator's words that precede the program in its command: none for a native build.
std::vector<std::string> Launcher() {
  std::vector<std::string> words = ProgramCommand("");
  words.pop_back();
  return words;
}

// The report names the program as it was started, the path given to exec: a symbolic
// link by its own name, and a program whose full path is too long for /proc to give.
TEST(ReportModule, IsTheNameTheProgramWasStartedAs) {
  const struct {
    const char* name;
    const char* start;  // how $f is started, in the directory $d, by "$@" in front of it
    const char* module;
  } cases[] = {
      {"symbolic link", "ln -s \"$f\" \"$d/link-name\" && \"$@\" \"$d/link-name\"", "link-name"},
      // 20 directories of 250 bytes: 5,000 bytes below $d, entered one at a time.
      {"full path longer than 4096 bytes",
       "cd \"$d\" && s=$(printf '%0250d' 0) && for i in $(seq 20); do mkdir $s && cd -P $s || exit 9; done && "
       "cp \"$f\" deep-sph && \"$@\" ./deep-sph; e=$?; cd \"$d\" && rm -rf $s; exit $e",
       "deep-sph"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::RenamedCopy copy("sph", ProgramPath());
    const std::string dir = copy.path().substr(0, copy.path().rfind('/'));
    std::vector<std::string> command = {"/bin/sh", "-c", std::string("f=$1 d=$2; shift 2; ") + c.start, "sh",
                                        copy.path(), dir};
    for (std::string& word : Launcher()) command.push_back(std::move(word));
    CommandSetup setup;
    setup.command = command;
    setup.input_bytes = "abc\n";
    const ChildResult run = test::RunCommand(setup);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "zadejte r:");
    std::string err = run.err;
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's runtime, not the program, warns that /proc cannot give a long path.
    if (const size_t at = err.find("WARNING: reading executable name"); at != std::string::npos) {
      const size_t line = err.rfind('\n', at);
      const size_t from = line == std::string::npos ? 0 : line + 1;
      err.erase(from, err.find('\n', at) + 1 - from);
    }
#endif
    EXPECT_TRUE(IsReport(err, c.module, "EInOutError", "Invalid numeric input.")) << run.err;
  }
}

// Started from a descriptor, the program has no path of its own: it is named by its file
// where /proc can tell it, else by the path the kernel gave, "/dev/fd/N". The C library's
// fexecve starts "/dev/fd/N" through execveat, and "/proc/self/fd/N" where that call is
// missing: both are the same start. Without /proc: a chroot into an empty directory,
// entered once the file is open. The kernel names a file removed before the start with
// " (deleted)" added, which is no part of its name, unless the name it gives is the
// running file's own; under an emulator /proc tells what the emulator makes of that.
TEST(ReportModule, StartedFromADescriptorIsItsFileWhereProcTellsIt) {
  constexpr int kNoChroot = 77;
  constexpr int kNoInterpreter = 78;
  const std::vector<std::string> launcher = Launcher();
  struct Case {
    const char* name;
    bool with_proc;
    const char* through;  // the path started, up to the descriptor's number; nullptr: fexecve
    const char* file;     // the copy's name
    bool removed;         // the copy is removed once open
    bool decoy;           // then another file takes the name the kernel gives the removed one
    const char* module;   // nullptr: the descriptor's number
  } cases[] = {
      {"fexecve", true, nullptr, "sph", false, false, "sph"},
      {"/proc/self/fd/N", true, "/proc/self/fd/", "sph", false, false, "sph"},
      {"a file removed once open", true, nullptr, "sph", true, false, "sph"},
      {"a file removed, another in its place", true, nullptr, "sph", true, true, "sph"},
      {"a file named as a removed one", true, nullptr, "sph (deleted)", false, false, "sph (deleted)"},
      // Last: where it cannot be tried, the skip ends the test.
      {"fexecve without /proc", false, nullptr, "sph", false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!launcher.empty() && (c.removed || std::strcmp(c.file, "sph") != 0)) continue;
    const test::RenamedCopy copy(c.file, ProgramPath());
    const TempDir root;
    const std::string input = root.path() + "/in";
    test::WriteFile(input, "abc\n");
    const int file = open(copy.path().c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    if (c.removed) {
      ASSERT_EQ(unlink(copy.path().c_str()), 0);
    }
    if (c.decoy) test::WriteFile(copy.path() + " (deleted)", "another file\n");
    const std::string module = c.module != nullptr ? c.module : std::to_string(file);
    const ChildResult run = test::RunInChild([&]() -> int {
      const int in = open(input.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, STDIN_FILENO) < 0) return 3;
      if (!c.with_proc && (chroot(root.path().c_str()) != 0 || chdir("/") != 0)) return kNoChroot;
      std::vector<std::string> words = launcher;
      words.push_back("someone-else");  // argv[0], which names nothing
      std::vector<char*> argv;
      if (launcher.empty() && c.through == nullptr) {
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        fexecve(file, argv.data(), environ);
      } else {
        // The path names the program; under an emulator the emulator is the program the
        // kernel starts, and gets the path.
        const std::string path = std::string(c.through != nullptr ? c.through : "/dev/fd/") + std::to_string(file);
        if (!launcher.empty()) words.back() = path;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(launcher.empty() ? path.c_str() : argv[0], argv.data());
      }
      return errno == ENOENT ? kNoInterpreter : 4;
    });
    close(file);
    if (run.exit_code == kNoChroot) GTEST_SKIP() << "chroot is not permitted here: the start without /proc is not tried";
    if (run.exit_code == kNoInterpreter) {
      GTEST_SKIP() << "the program or its emulator needs files the empty root lacks (a dynamic build)";
    }
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "zadejte r:");
    EXPECT_TRUE(IsReport(run.err, module, "EInOutError", "Invalid numeric input.")) << run.err;
  }
}

// The module is named as the program's file was when the run started: the records are
// made at the start, so a rename since changes nothing. Started from a descriptor, whose
// path names no file, it is named by its file, as /proc tells it.
TEST(ReportModule, IsTheFileAsNamedWhenTheRunStarted) {
  if (!Launcher().empty()) GTEST_SKIP() << "under an emulator /proc tells what the emulator makes of the start";
  const test::RenamedCopy copy("sph", ProgramPath());
  test::TerminalRun run({"/bin/sh", "-c", "exec 3<\"$1\" && exec /proc/self/fd/3", "sh", copy.path()});
  run.ReadUntil("zadejte r:");
  ASSERT_EQ(rename(copy.path().c_str(), (copy.path() + "-renamed").c_str()), 0);
  run.Type("abc\n");
  const ChildResult end = run.Wait();
  EXPECT_EQ(end.exit_code, 1);
  EXPECT_TRUE(IsReport(end.err, "sph", "EInOutError", "Invalid numeric input.")) << end.err;
}

}  // namespace
}  // namespace sphere::e2e

namespace sphere::e2e {
namespace {

// Short of memory at any point: the run ends normally, with the out-of-memory report
// (exit code 1, once the machinery is installed) or with run-time error 203 (before),
// never by a signal. Limits below the one at which the loader can start the program at
// all end in the loader's own message and are passed over: the program never ran.
TEST(ReportOutOfMemory, EveryAddressSpaceLimitEndsCleanly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit lets it start";
#endif
  if (!ProgramCommand("").front().empty()) {
    GTEST_SKIP() << "under an emulator the limit binds the emulator, not the program";
  }
  int ran = 0;
  for (int kilobytes = 1024; kilobytes <= 16384; kilobytes += 8) {
    CommandSetup setup;
    setup.input_bytes = "2\n";
    const ChildResult run = RunProgram(
        setup, ProgramPath(), {"/bin/sh", "-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$@\"", "sh"});
    SCOPED_TRACE(testing::Message() << "ulimit -v " << kilobytes << ": " << run.err);
    const bool loader_failed = run.exit_code == 127 && (run.err.find("error while loading shared libraries") !=
                                                            std::string::npos ||
                                                        run.err.find("allocate TLS") != std::string::npos);
    if (loader_failed) continue;
    // Until the first run that writes or exits, the limit is below what the new program
    // needs to start: the kernel kills it with SIGSEGV before its first instruction, or,
    // in the static program, the C library's own start-up does when its first allocation
    // fails (its TLS block, or _dl_init_paths, before any constructor or main; the TLS
    // failure names itself, "Cannot allocate TLS block"). From the first run that
    // gets going, every larger limit must end cleanly.
    const bool never_started = run.signal == SIGSEGV && run.out.empty() && run.err.empty();
    if (ran == 0 && never_started) continue;
    ++ran;
    EXPECT_EQ(run.signal, 0);
    if (run.exit_code == 0) break;  // enough memory from here on
    if (run.exit_code == 1) {
      EXPECT_TRUE(run.err.starts_with("Exception EOutOfMemory in module sphere at ")) << run.err;
      EXPECT_TRUE(run.err.ends_with(".\r\nOut of memory.\r\n\r\n")) << run.err;
    } else {
      EXPECT_EQ(run.exit_code, 203);
      EXPECT_TRUE(run.out.starts_with("Runtime error 203 at ")) << run.out;
    }
  }
  EXPECT_GT(ran, 0) << "no limit up to 16 MB let the program start";
}

}  // namespace
}  // namespace sphere::e2e
