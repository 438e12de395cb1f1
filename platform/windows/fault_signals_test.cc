// Processor faults on Windows: the structured exception's own record reaches the handler.
// Every case runs in a child process (a death test), since a fault ends its process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/fault_signals.h"
#include "test_support/processor_faults.h"

namespace sphere::platform {
namespace {

constexpr int kShown = 42;

// Where the faulting function starts; the record's code address must lie inside it.
const char* fault_site = nullptr;

// Writes "code access data site" and ends the child.
void ShowRecord(const ExceptionRecord& record) {
  const auto* at = static_cast<const char*>(record.exception_address);
  const bool at_site = at >= fault_site && at < fault_site + 256;
  char text[128];
  const int length = std::snprintf(text, sizeof text, "%08X %u %u %llX %s\n", record.exception_code,
                                   record.parameter_count, static_cast<unsigned>(record.parameters[0]),
                                   static_cast<unsigned long long>(record.parameters[1]),
                                   at_site ? "at the fault site" : "elsewhere");
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
  ::ExitProcess(kShown);
}

void ReturnAtOnce(const ExceptionRecord&) {}

using test::Divide;
using test::DivideByZero;
using test::OverflowTheStack;
using test::ReadFrom;
using test::ReadWild;
using test::Recurse;
using test::WriteTo;
using test::WriteWild;

template <class F>
const char* CodeOf(F* function) {
  return reinterpret_cast<const char*>(function);
}

void Arm(FaultHandler handler, const char* site) {
  fault_site = site;
  if (!InstallFaultSignals(handler)) ::ExitProcess(2);
}

TEST(WindowsFaultSignalsDeathTest, AnAccessViolationCarriesItsKindAndDataAddress) {
  EXPECT_EXIT((Arm(ShowRecord, CodeOf(ReadFrom)), ReadWild()), ::testing::ExitedWithCode(kShown),
              "^C0000005 2 0 124 at the fault site\n$");
  EXPECT_EXIT((Arm(ShowRecord, CodeOf(WriteTo)), WriteWild()), ::testing::ExitedWithCode(kShown),
              "^C0000005 2 1 124 at the fault site\n$");
}

TEST(WindowsFaultSignalsDeathTest, AnIntegerDivisionByZeroIsItsOwnException) {
  EXPECT_EXIT((Arm(ShowRecord, CodeOf(Divide)), DivideByZero()), ::testing::ExitedWithCode(kShown),
              "^C0000094 0 0 0 at the fault site\n$");
}

TEST(WindowsFaultSignalsDeathTest, AStackOverflowReachesTheHandlerWithStackToRunOn) {
  EXPECT_EXIT((Arm(ShowRecord, CodeOf(Recurse)), OverflowTheStack()), ::testing::ExitedWithCode(kShown),
              "^C00000FD \\d \\d+ \\w+ at the fault site\n$");
}

// The exception goes on to end the process as Windows ends it: with its code.
TEST(WindowsFaultSignalsDeathTest, AHandlerThatReturnsLeavesTheExceptionToWindows) {
  EXPECT_EXIT((Arm(ReturnAtOnce, nullptr), ReadWild()),
              ::testing::ExitedWithCode(static_cast<int>(kStatusAccessViolation)), "");
}

}  // namespace
}  // namespace sphere::platform
