#include "errors/top_level_handler.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "console/pending_io_error.h"
#include "console/stream_output.h"
#include "console/text_stream.h"
#include "errors/installing.h"
#include "errors/raising.h"
#include "platform/real_system_calls.h"
#include "platform/system_error.h"
#include "test_support/recording_system_calls.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#include <gnu/lib-names.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "errors/end_run.h"
#include "errors/fault_errors.h"
#include "errors/run_state.h"
#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"
#include "platform/module_lookup.h"
#include "platform/write_signals.h"
#include "test_support/child_process.h"
#include "test_support/fault_syndrome.h"
#include "test_support/processor_faults.h"
#include "test_support/redirected_descriptor.h"
#include "test_support/symbol_size.h"
#endif

namespace sphere::errors {
namespace {

using console::PendingIoError;
using console::StdOut;

const void* const kNoAddress = nullptr;

// The report's bytes as the real conversion gives them.
std::string BytesOf(const ErrorReportText& report) {
  platform::RealSystemCalls real;
  std::string bytes(static_cast<size_t>(real.WideCharToMultiByte(platform::kCodePageOem, report.view(), nullptr, 0)),
                    '\0');
  real.WideCharToMultiByte(platform::kCodePageOem, report.view(), reinterpret_cast<uint8_t*>(bytes.data()),
                           static_cast<int32_t>(bytes.size()));
  return bytes;
}

// The write calls and the handle look-ups, in order; the rest is conversion detail.
std::vector<std::string> Transfers(const std::vector<std::string>& calls) {
  std::vector<std::string> kept;
  for (const std::string& call : calls) {
    if (call.starts_with("WriteFile") || call.starts_with("GetStdHandle")) kept.push_back(call);
  }
  return kept;
}

// StdOut opened on the fake (handle 2, a disk file) and holding the prompt; stderr is handle 3.
class ShowErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::InitStreams();
    console::PutText(StdOut, u"zadejte r:");
    ASSERT_EQ(StdOut.position, 10u);
    calls.calls.clear();
    calls.written.clear();
  }
  void TearDown() override {
    RemoveErrorKinds();
    PendingIoError = 0;
  }
  test::RecordingSystemCalls calls;
};

TEST_F(ShowErrorReportTest, FlushesStdOutThenWritesTheReportAndAnEmptyLine) {
  EInOutError error(u"Invalid numeric input");
  ShowErrorReport(&error, kNoAddress);
  const std::string report = BytesOf(FormatErrorReport(&error, kNoAddress));
  EXPECT_EQ(calls.written, "zadejte r:" + report + "\r\n");
  const std::vector<std::string> expected = {
      "WriteFile(2, 10)",   "GetStdHandle(-12)", "WriteFile(3, " + std::to_string(report.size()) + ")",
      "GetStdHandle(-12)", "WriteFile(3, 2)"};
  EXPECT_EQ(Transfers(calls.calls), expected);
  EXPECT_EQ(StdOut.position, 0u);
  EXPECT_EQ(PendingIoError, 0);
}

// The flush's failure is checked at once: its own error leaves the report, whose text
// is never written; the next report finds nothing held and is written.
TEST_F(ShowErrorReportTest, AFailingFlushRaisesItsOwnErrorAndWritesNoReport) {
  InstallErrorKinds();
  calls.write_error = 232;
  EInOutError first(u"Invalid numeric input");
  TObject* second = nullptr;
  try {
    ShowErrorReport(&first, kNoAddress);
    ADD_FAILURE() << "the report was written";
  } catch (const RaisedError& raised) {
    second = raised.object;
  }
  ASSERT_NE(second, nullptr);
  auto* io_error = second->As<EInOutError>();
  ASSERT_NE(io_error, nullptr);
  EXPECT_EQ(io_error->MessageText, u"I/O error 232");
  EXPECT_EQ(io_error->IoCode, 232);
  EXPECT_EQ(Transfers(calls.calls), std::vector<std::string>{"WriteFile(2, 10)"});
  EXPECT_EQ(PendingIoError, 0);

  calls.write_error = 0;
  calls.calls.clear();
  ShowErrorReport(io_error, kNoAddress);
  EXPECT_EQ(calls.written, BytesOf(FormatErrorReport(io_error, kNoAddress)) + "\r\n");
  io_error->Release();
}

TEST(ShowErrorReport, AConversionThatYieldsNoBytesWritesOnlyTheLineEnd) {
  console::InitStreams();
  test::RecordingSystemCalls calls;
  calls.conversion_error = platform::kErrorInvalidParameter;
  Exception error(u"Invalid numeric input");
  ShowErrorReport(&error, kNoAddress);
  std::vector<std::string> writes;
  for (const std::string& call : calls.calls) {
    if (call.starts_with("WriteFile")) writes.push_back(call);
  }
  EXPECT_EQ(writes, std::vector<std::string>{"WriteFile(3, 2)"});
  EXPECT_EQ(calls.written, "\r\n");
}

#if !defined(_WIN32)

// The top-level handler and the report hook in child processes; the report's module
// against the images the kernel shows.

const void* const kErrorAddress = reinterpret_cast<const void*>(0x00401234);
// Bytes from the start of ShowErrorReport that hold its I/O check in every build.
constexpr unsigned kShowErrorReportSize = 1024;

std::string Hex8(uintptr_t value) {
  char text[9];
  snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value & 0xFFFFFFFF));
  return text;
}

// The file name and offset the report gives for a code address of this program.
std::string ModuleAndOffset(const void* address) {
  const std::optional<platform::Module> module = platform::FindModule(address);
  EXPECT_TRUE(module.has_value());
  if (!module) return "";
  return std::string(module->file_name.begin(), module->file_name.end()) + " at " +
         Hex8(reinterpret_cast<uintptr_t>(address) - module->base);
}

// Checks a report of kind with second_line whose offset lies within reach bytes after
// the start of function.
void ExpectReportInside(const std::string& report, const std::string& kind, const void* function, unsigned reach,
                        const std::string& second_line) {
  const std::string head = "Exception " + kind + " in module ";
  const std::string tail = ".\r\n" + second_line + "\r\n\r\n";
  ASSERT_TRUE(report.starts_with(head)) << report;
  ASSERT_TRUE(report.ends_with(tail)) << report;
  const std::string where = report.substr(head.size(), report.size() - head.size() - tail.size());
  const std::string start = ModuleAndOffset(function);
  ASSERT_EQ(where.size(), start.size()) << where;
  EXPECT_EQ(where.substr(0, where.size() - 8), start.substr(0, start.size() - 8));  // "<module> at "
  const unsigned long at = std::stoul(where.substr(where.size() - 8), nullptr, 16);
  const unsigned long begin = std::stoul(start.substr(start.size() - 8), nullptr, 16);
  EXPECT_GE(at, begin) << where;
  EXPECT_LT(at, begin + reach) << where;
}

// Outside the error machinery each way an error ends the run gives its run-time error
// line on stdout, nothing on stderr, and the code as the exit code.
TEST(TopLevelHandlerDeathTest, WithoutTheMachineryErrorsEndAsRunTimeErrors) {
  const struct {
    const char* name;
    void (*program)();
    int code;
  } cases[] = {
      {"out of memory signalled", [] { SignalError(1, kErrorAddress); }, 203},
      {"null raised", [] { RaiseAt(nullptr, kErrorAddress); }, 216},
      {"object with no report hook", [] { RaiseAt(new Exception(u"Invalid numeric input"), kErrorAddress); }, 217},
      {"overflow fault", [] { throw fpu::FloatingPointFault{fpu::kOverflowFlag, kErrorAddress}; }, 205},
      {"zero-divide fault", [] { throw fpu::FloatingPointFault{fpu::kZeroDivideFlag, kErrorAddress}; }, 200},
      {"invalid-operation fault", [] { throw fpu::FloatingPointFault{fpu::kInvalidFlag, kErrorAddress}; },
       207},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ChildResult output = test::RunToTheEnd([&] { RunUnderTopLevelHandler(c.program); }, c.code);
    EXPECT_EQ(output.out, "Runtime error " + std::to_string(c.code) + " at 00401234\r\n");
    EXPECT_EQ(output.err, "");
  }
}

TEST(TopLevelHandlerDeathTest, AProgramThatReturnsEndsWithCodeZero) {
  const test::ChildResult output = test::RunToTheEnd([] { RunUnderTopLevelHandler([] {}); }, 0);
  EXPECT_EQ(output.out, "");
  EXPECT_EQ(output.err, "");
}

// A report hook that writes the floating-point unit's state as the report finds it.
void ShowTheUnit(TObject*, const void*) {
  const fpu::FloatingPointUnit& unit = fpu::ThisThreadUnit();
  fprintf(stderr, "%04X %02X", unit.control_word, unit.status_flags);
}

// Each way an error reaches the report finds the floating-point unit set up afresh,
// whatever the failing code left in it.
TEST(TopLevelHandlerDeathTest, EveryReportFindsTheFloatingPointUnitSetUpAfresh) {
  static void (*fail)() = nullptr;
  const struct {
    const char* name;
    void (*fail)();
  } cases[] = {
      {"raised", [] { RaiseAt(new Exception(u"Invalid numeric input"), kErrorAddress); }},
      {"taken over by a call",
       [] {
         TakeOverByCallFromNowOn(TakeOverWithoutUnwinding);
         RaiseAt(new Exception(u"Invalid numeric input"), kErrorAddress);
       }},
      {"a floating-point fault", [] { throw fpu::FloatingPointFault{fpu::kOverflowFlag, kErrorAddress}; }},
      {"a std::bad_alloc", [] { throw std::bad_alloc(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fail = c.fail;
    const test::ChildResult run = test::RunToTheEnd(
        [] {
          RunUnderTopLevelHandler([] {
            InstallErrorKinds();
            SetHooks({RaiseErrorNumber, ShowTheUnit, MakeFaultError});
            fpu::ThisThreadUnit() = {0x137F, static_cast<uint8_t>(fpu::kInexactFlag | fpu::kOverflowFlag)};
            fail();
          });
        },
        217);
    EXPECT_EQ(run.err, "1332 00");
  }
}

// The statement that fails: an I/O check after a bad number.
[[gnu::noinline]] void FailingStatement() {
  console::PendingIoError = 106;
  IoCheck();
  asm volatile("");  // keeps the check from becoming a tail jump
}

// Start-up as the program does it, then the statement: StdOut holds the prompt.
void PromptThenFailingStatement() {
  console::InitStreams();
  InstallErrorKinds();
  console::PutText(console::StdOut, u"zadejte r:");
  FailingStatement();
}

TEST(TopLevelHandlerDeathTest, AnErrorObjectIsReportedAfterWhatStdOutHeld) {
  const test::ChildResult output = test::RunToTheEnd([] { RunUnderTopLevelHandler(PromptThenFailingStatement); }, 1);
  EXPECT_EQ(output.out, "zadejte r:");
  // The address is the point after the check, inside the statement.
  const auto statement_size = static_cast<unsigned>(test::SymbolSize(&FailingStatement));
  ASSERT_NE(statement_size, 0u);
  ExpectReportInside(output.err, "EInOutError", test::CodeStart(&FailingStatement), statement_size,
                     "Invalid numeric input.");
}

// The flush ahead of the report fails (a pipe with no reader): that second error is the
// one reported, and the first is never shown.
TEST(TopLevelHandlerDeathTest, AFailingFlushIsReportedInsteadOfTheFirstError) {
  const test::ChildResult output = test::RunToTheEnd(
      [] {
        platform::IgnoreWriteSignals();
        test::PointStandardOutputAtAPipeWithoutReader();
        RunUnderTopLevelHandler(PromptThenFailingStatement);
      },
      1);
  // Raised by the check inside the report, not at the failing statement.
  ExpectReportInside(output.err, "EInOutError", test::CodeStart(&ShowErrorReport), kShowErrorReportSize,
                     "I/O error 232.");
}

// An exception that is not the system's own is a fault with the code of C++ exceptions,
// taken over once, at the point where the handler received it (the same point for any
// type): with the fault maker installed its report, without it run-time error 255.
// Never a silent retry.
TEST(TopLevelHandlerDeathTest, AForeignExceptionIsAFault) {
  static void (*raise)() = nullptr;
  const struct {
    const char* name;
    void (*raise)();
  } foreign[] = {
      {"std::length_error", [] { throw std::length_error("vector"); }},
      {"int", [] { throw 7; }},
  };
  std::set<std::string> reports;
  std::set<std::string> lines;
  for (const auto& c : foreign) {
    SCOPED_TRACE(c.name);
    raise = c.raise;
    const test::ChildResult reported = test::RunToTheEnd(
        [] {
          RunUnderTopLevelHandler([] {
            InstallErrorKinds();
            raise();
          });
        },
        1);
    const std::string module = ModuleAndOffset(reinterpret_cast<const void*>(&RunUnderTopLevelHandler));
    const std::string prefix = "Exception EExternalException in module " + module.substr(0, module.size() - 8);
    EXPECT_TRUE(reported.err.starts_with(prefix)) << reported.err;
    EXPECT_TRUE(reported.err.ends_with(".\r\nExternal exception E06D7363.\r\n\r\n")) << reported.err;
    EXPECT_EQ(reported.err.find(" at 00000000."), std::string::npos) << reported.err;
    EXPECT_EQ(reported.out, "");
    reports.insert(reported.err);

    const test::ChildResult unreported = test::RunToTheEnd([] { RunUnderTopLevelHandler(raise); }, 255);
    EXPECT_TRUE(unreported.out.starts_with("Runtime error 255 at ")) << unreported.out;
    EXPECT_EQ(unreported.out.find(" at 00000000\r"), std::string::npos) << unreported.out;
    EXPECT_EQ(unreported.err, "");
    lines.insert(unreported.out);
  }
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(lines.size(), 1u);
}

[[gnu::noinline]] void TrappingOperation() { asm volatile(""); }

// A trapped floating-point exception is reported as its error kind, at the operation.
TEST(TopLevelHandlerDeathTest, AFloatingPointFaultIsReportedAsItsKind) {
  const test::ChildResult output = test::RunToTheEnd(
      [] {
        RunUnderTopLevelHandler([] {
          InstallErrorKinds();
          throw fpu::FloatingPointFault{fpu::kOverflowFlag, reinterpret_cast<const void*>(&TrappingOperation)};
        });
      },
      1);
  EXPECT_EQ(output.err, "Exception EOverflow in module " + ModuleAndOffset(reinterpret_cast<const void*>(&TrappingOperation)) +
                            ".\r\nFloating point overflow.\r\n\r\n");
  EXPECT_EQ(output.out, "");
}

// A processor fault inside the run is reported at the faulting instruction.
TEST(TopLevelHandlerDeathTest, AProcessorFaultIsReportedAtTheFaultingCode) {
  if (const std::string why = test::WhyDivisionByZeroIsUntested(); !why.empty()) GTEST_SKIP() << why;
  const test::ChildResult output = test::RunToTheEnd(
      [] {
        RunUnderTopLevelHandler([] {
          InstallErrorKinds();
          test::DivideByZero();
        });
      },
      1);
  const test::CodeWindow site = test::DivisionFaultSite();
  ExpectReportInside(output.err, "EDivByZero", site.start, site.size, "Division by zero.");
  EXPECT_EQ(output.out, "");
}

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

// A loaded file as the kernel shows it in /proc/self/maps: its path and the start of
// its first mapping, independent of the loader's own bookkeeping.
struct Image {
  std::string path;
  uintptr_t base = 0;
};

// The image whose mappings hold address; an empty path when none does.
Image ImageHolding(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  std::string path;
  while (path.empty() && std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, name;
    // The path is the rest of the line: it may hold spaces.
    fields >> range >> perms >> offset >> device >> inode >> std::ws;
    std::getline(fields, name);
    const uintptr_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    const uintptr_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
    if (at >= start && at < end && name.starts_with("/")) path = name;
  }
  Image image{path, 0};
  maps.clear();
  maps.seekg(0);
  while (!path.empty() && std::getline(maps, line)) {
    if (line.ends_with(" " + path)) {
      image.base = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
      break;
    }
  }
  return image;
}

// ASCII text as UTF-16, unit for unit.
std::u16string WidenAscii(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

std::u16string FileNameOf(const std::string& path) { return WidenAscii(path.substr(path.rfind('/') + 1)); }

std::u16string WideHex8(uintptr_t value) {
  char text[9];
  snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value & 0xFFFFFFFF));
  return WidenAscii(text);
}

// The report as it must read.
std::u16string Expected(std::u16string_view kind, std::u16string_view module, std::u16string_view offset,
                        std::u16string_view second_line) {
  return u"Exception " + std::u16string(kind) + u" in module " + std::u16string(module) + u" at " +
         std::u16string(offset) + u".\r\n" + std::u16string(second_line) + u"\r\n";
}

std::u16string ProgramFileName() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  EXPECT_GT(length, 0);
  return FileNameOf(std::string(path, length > 0 ? static_cast<size_t>(length) : 0));
}

[[gnu::noinline]] void CodeOfTheProgram() { asm volatile(""); }

const void* const kCode = reinterpret_cast<const void*>(&CodeOfTheProgram);

// The class name, the message and the period rule, at an address of the program.
TEST(FormatErrorReport, LaysOutClassModuleOffsetMessageAndPeriod) {
  const Image program = ImageHolding(kCode);
  ASSERT_FALSE(program.path.empty());
  const std::u16string module = FileNameOf(program.path);
  const std::u16string offset = WideHex8(reinterpret_cast<uintptr_t>(kCode) - program.base);

  Exception plain(u"Invalid numeric input");
  Exception ends_with_period(u"Stack overflow.");
  Exception only_a_period(u".");
  Exception empty;
  Exception looks_like_a_format(u"100%s at %p%");
  EInOutError io_error(u"I/O error 232");
  struct : TObject {
  } not_an_exception;  // a TObject, whose destructor only derived classes reach
  const struct {
    const TObject* object;
    std::u16string_view kind;
    std::u16string_view second_line;
  } cases[] = {
      {&plain, u"Exception", u"Invalid numeric input."},
      {&ends_with_period, u"Exception", u"Stack overflow."},
      {&only_a_period, u"Exception", u"."},
      {&empty, u"Exception", u""},
      {&looks_like_a_format, u"Exception", u"100%s at %p%."},
      {&io_error, u"EInOutError", u"I/O error 232."},
      {&not_an_exception, u"TObject", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatErrorReport(c.object, kCode).view(), Expected(c.kind, module, offset, c.second_line));
  }
}

// An address in a shared library names that library, with the offset into it.
TEST(FormatErrorReport, AnAddressInASharedLibraryNamesThatLibrary) {
  void* libc = dlopen(LIBC_SO, RTLD_LAZY | RTLD_NOLOAD);  // libc.so.6, on Alpha libc.so.6.1
  ASSERT_NE(libc, nullptr);
  // Looked up in libc itself, so a stub in the program cannot stand in for it.
  const void* code = dlsym(libc, "getpid");
  ASSERT_NE(code, nullptr);
  const Image image = ImageHolding(code);
  ASSERT_FALSE(image.path.empty());
  Exception error(u"Access violation");
  EXPECT_EQ(FormatErrorReport(&error, code).view(),
            Expected(u"Exception", FileNameOf(image.path), WideHex8(reinterpret_cast<uintptr_t>(code) - image.base),
                     u"Access violation."));
  dlclose(libc);
}

// An address in no module names the program, at the address less 0x1000; a null one at 0.
TEST(FormatErrorReport, AnAddressInNoModuleNamesTheProgram) {
  const auto page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* page = mmap(nullptr, page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  const void* nowhere = static_cast<const char*>(page) + 0x234;
  Exception error(u"Access violation");
  EXPECT_EQ(FormatErrorReport(&error, nowhere).view(),
            Expected(u"Exception", ProgramFileName(), WideHex8(reinterpret_cast<uintptr_t>(nowhere) - 0x1000),
                     u"Access violation."));
  EXPECT_EQ(FormatErrorReport(&error, nullptr).view(),
            Expected(u"Exception", ProgramFileName(), u"00000000", u"Access violation."));
  munmap(page, page_size);
}

// A longer report is cut at 1024 characters, its final CR LF with it.
TEST(FormatErrorReport, ALongMessageIsCutAt1024Characters) {
  Exception error(std::u16string(2000, u'x'));
  const std::u16string full =
      Expected(u"Exception", ProgramFileName(), u"00000000", std::u16string(error.MessageText.view()) + u".");
  const ErrorReportText report = FormatErrorReport(&error, nullptr);
  ASSERT_EQ(report.size(), 1024u);
  EXPECT_EQ(report.view(), std::u16string_view(full).substr(0, 1024));
  EXPECT_EQ(report.view().back(), u'x');
}

#endif  // !defined(_WIN32)

}  // namespace
}  // namespace sphere::errors
