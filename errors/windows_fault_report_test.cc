// Processor faults on Windows, taken over by the top-level handler and reported as their
// error kinds, each in a child process (a death test).
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/text_stream.h"
#include "errors/installing.h"
#include "errors/top_level_handler.h"
#include "platform/module_lookup.h"
#include "test_support/processor_faults.h"

namespace sphere::errors {
namespace {

using test::Divide;
using test::DivideByZero;
using test::OverflowTheStack;
using test::ReadFrom;
using test::ReadWild;
using test::Recurse;

// Start-up as the program does it, under the top-level handler; then the fault.
template <void (*kFault)()>
void StartUpAndFault() {
  console::InitStreams();
  InstallErrorKinds();
  kFault();
}

// The report's first line names the test program and an offset inside function (within
// 256 bytes of its start); then comes second_line. The death test reads the child's
// standard error as text, with each CR LF as LF.
::testing::Matcher<const std::string&> IsReport(std::string kind, const void* function, std::string second_line) {
  const std::optional<platform::Module> module = platform::FindModule(function);
  const uintptr_t start = module ? reinterpret_cast<uintptr_t>(function) - module->base : 0;
  return ::testing::Truly([=](const std::string& report) {
    const std::string head = "Exception " + kind + " in module sphere_errors_test.exe at ";
    const std::string tail = ".\n" + second_line + "\n\n";
    if (!report.starts_with(head) || report.size() != head.size() + 8 + tail.size()) return false;
    if (!report.ends_with(tail)) return false;
    const uintptr_t at = std::stoul(report.substr(head.size(), 8), nullptr, 16);
    return module && at >= start && at < start + 256;
  });
}

TEST(WindowsFaultReportDeathTest, AnAccessViolationNamesTheProgramTheAccessAndTheDataAddress) {
  const auto code = reinterpret_cast<uintptr_t>(&ReadFrom);
  // The absolute code address, with all of its digits: the program lies above 4 GiB on x64.
  char address[32];
  snprintf(address, sizeof address, "%08llX", static_cast<unsigned long long>(code));
  const std::string address_prefix(address, strlen(address) - 3);  // the page of ReadFrom
  EXPECT_EXIT(RunUnderTopLevelHandler(StartUpAndFault<ReadWild>), ::testing::ExitedWithCode(1),
              ::testing::AllOf(
                  ::testing::HasSubstr(".\nAccess violation at address " + std::string(address_prefix)),
                  ::testing::HasSubstr(" in module 'sphere_errors_test.exe'. Read of address 00000124.\n\n"),
                  ::testing::StartsWith("Exception EAccessViolation in module sphere_errors_test.exe at ")));
}

TEST(WindowsFaultReportDeathTest, EachFaultIsReportedAsItsKindAtTheFaultingInstruction) {
  EXPECT_EXIT(RunUnderTopLevelHandler(StartUpAndFault<DivideByZero>), ::testing::ExitedWithCode(1),
              IsReport("EDivByZero", reinterpret_cast<const void*>(&Divide), "Division by zero."));
  EXPECT_EXIT(RunUnderTopLevelHandler(StartUpAndFault<OverflowTheStack>), ::testing::ExitedWithCode(1),
              IsReport("EStackOverflow", reinterpret_cast<const void*>(&Recurse), "Stack overflow."));
}

}  // namespace
}  // namespace sphere::errors
