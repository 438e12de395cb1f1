#include "errors/top_level_handler.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "console/pending_io_error.h"
#include "console/stream_output.h"
#include "console/text_stream.h"
#include "errors/install_error_kinds.h"
#include "errors/io_check.h"
#include "platform/module_lookup.h"
#include "errors/raise_at.h"
#include "errors/show_error_report.h"
#include "errors/signal_error.h"
#include "fpu/floating_point_fault.h"
#include "platform/write_signals.h"
#include "testing/child_process.h"

namespace sphere::errors {
namespace {

const void* const kAddress = reinterpret_cast<const void*>(0x00401234);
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
      {"out of memory signalled", [] { SignalError(1, kAddress); }, 203},
      {"null raised", [] { RaiseAt(nullptr, kAddress); }, 216},
      {"object with no report hook", [] { RaiseAt(new Exception(u"Invalid numeric input"), kAddress); }, 217},
      {"overflow fault", [] { throw fpu::FloatingPointFault{fpu::kOverflowFlag, kAddress}; }, 205},
      {"zero-divide fault", [] { throw fpu::FloatingPointFault{fpu::kZeroDivideFlag, kAddress}; }, 200},
      {"invalid-operation fault", [] { throw fpu::FloatingPointFault{fpu::kInvalidFlag, kAddress}; },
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
  ExpectReportInside(output.err, "EInOutError", reinterpret_cast<const void*>(&FailingStatement), 64,
                     "Invalid numeric input.");
}

// The flush ahead of the report fails (a pipe with no reader): that second error is the
// one reported, and the first is never shown.
TEST(TopLevelHandlerDeathTest, AFailingFlushIsReportedInsteadOfTheFirstError) {
  const test::ChildResult output = test::RunToTheEnd(
      [] {
        platform::IgnoreWriteSignals();
        int no_reader[2];
        if (pipe(no_reader) != 0) _exit(98);
        close(no_reader[0]);
        dup2(no_reader[1], STDOUT_FILENO);
        RunUnderTopLevelHandler(PromptThenFailingStatement);
      },
      1);
  // Raised by the check inside the report, not at the failing statement.
  ExpectReportInside(output.err, "EInOutError", reinterpret_cast<const void*>(&ShowErrorReport), kShowErrorReportSize,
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

#if defined(__x86_64__) || defined(__i386__) || defined(__s390x__)
__attribute__((noinline, no_sanitize("integer-divide-by-zero"))) int Divide(int a, int b) { return a / b; }
volatile int zero = 0;
volatile int sink;
#endif

// A processor fault inside the run is reported at the faulting instruction.
TEST(TopLevelHandlerDeathTest, AProcessorFaultIsReportedAtTheFaultingCode) {
#if defined(__x86_64__) || defined(__i386__) || defined(__s390x__)
  const test::ChildResult output = test::RunToTheEnd(
      [] {
        RunUnderTopLevelHandler([] {
          InstallErrorKinds();
          sink = Divide(1, zero);
        });
      },
      1);
  ExpectReportInside(output.err, "EDivByZero", reinterpret_cast<const void*>(&Divide), 64, "Division by zero.");
  EXPECT_EQ(output.out, "");
#else
  GTEST_SKIP() << "integer division by zero does not trap on this CPU";
#endif
}

}  // namespace
}  // namespace sphere::errors
