// Out of memory at the top level keeps the address of the call whose allocation failed.
// Its own program: it links the program's allocation functions.
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "errors/installing.h"
#include "errors/top_level_handler.h"
#include "platform/module_lookup.h"
#include "test_support/child_process.h"
#include "test_support/code_start.h"
#include "test_support/symbol_size.h"

// A request no allocator grants, above the largest object size on every target (2 GB
// could be granted to a 32-bit program under an emulator); under AddressSanitizer it
// must fail as malloc does.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace sphere::errors {
namespace {

// What the child wrote to standard error, without the line AddressSanitizer adds about
// the request it refused.
std::string WithoutSanitizerWarning(std::string err) {
  if (err.starts_with("==")) err.erase(0, err.find('\n') + 1);
  return err;
}

volatile size_t too_much = SIZE_MAX / 2 + 1;
char* volatile kept = nullptr;

// The call whose allocation fails.
[[gnu::noinline]] void AllocateTooMuch() {
  kept = new char[too_much];
  asm volatile("");  // keeps the call from becoming a tail jump
}

// Whether address lies in AllocateTooMuch's own code.
bool InsideAllocateTooMuch(uintptr_t address) {
  const auto start = reinterpret_cast<uintptr_t>(test::CodeStart(&AllocateTooMuch));
  return address > start && address < start + test::SymbolSize(&AllocateTooMuch);
}

TEST(AllocationFailureDeathTest, IsReportedAtTheFailingCall) {
  const test::ChildResult run = test::RunToTheEnd(
      [] {
        RunUnderTopLevelHandler([] {
          InstallErrorKinds();
          AllocateTooMuch();
        });
      },
      1);
  const std::optional<platform::Module> module = platform::FindModule(reinterpret_cast<const void*>(&AllocateTooMuch));
  ASSERT_TRUE(module.has_value());
  const std::string head =
      "Exception EOutOfMemory in module " + std::string(module->file_name.begin(), module->file_name.end()) + " at ";
  const std::string err = WithoutSanitizerWarning(run.err);
  ASSERT_TRUE(err.starts_with(head)) << err;
  EXPECT_EQ(err.substr(head.size() + 8), ".\r\nOut of memory.\r\n\r\n");
  const uintptr_t offset = std::stoul(err.substr(head.size(), 8), nullptr, 16);
  EXPECT_TRUE(InsideAllocateTooMuch(module->base + offset)) << err;
}

// Without the machinery: run-time error 203 at the failing call, as an absolute address.
TEST(AllocationFailureDeathTest, WithoutTheMachineryIsRunTimeError203AtTheFailingCall) {
  const test::ChildResult run = test::RunToTheEnd([] { RunUnderTopLevelHandler(AllocateTooMuch); }, 203);
  const std::string head = "Runtime error 203 at ";
  ASSERT_TRUE(run.out.starts_with(head) && run.out.ends_with("\r\n")) << run.out;
  const uintptr_t address = std::stoull(run.out.substr(head.size()), nullptr, 16);
  EXPECT_TRUE(InsideAllocateTooMuch(address)) << run.out;
  EXPECT_EQ(WithoutSanitizerWarning(run.err), "");
}

// A std::bad_alloc thrown with no failed allocation behind it is placed where the handler
// received it, never at address 0.
TEST(AllocationFailureDeathTest, OneWithoutAFailedAllocationKeepsAnAddress) {
  const test::ChildResult reported = test::RunToTheEnd(
      [] {
        RunUnderTopLevelHandler([] {
          InstallErrorKinds();
          throw std::bad_alloc();
        });
      },
      1);
  EXPECT_TRUE(reported.err.starts_with("Exception EOutOfMemory in module ")) << reported.err;
  EXPECT_EQ(reported.err.find(" at 00000000."), std::string::npos) << reported.err;
  const test::ChildResult unreported =
      test::RunToTheEnd([] { RunUnderTopLevelHandler([] { throw std::bad_alloc(); }); }, 203);
  EXPECT_TRUE(unreported.out.starts_with("Runtime error 203 at ")) << unreported.out;
  EXPECT_EQ(unreported.out.find(" at 00000000\r"), std::string::npos) << unreported.out;
}

}  // namespace
}  // namespace sphere::errors
