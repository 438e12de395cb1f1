// Out of memory at the top level keeps the address of the call whose allocation failed;
// the nothrow forms fail quietly, and every form takes from and gives back to the C
// library's heap. Its own program: it links the program's allocation functions.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "console/stream_output.h"
#include "console/text_stream.h"
#include "errors/installing.h"
#include "errors/top_level_handler.h"
#include "platform/module_lookup.h"
#include "test_support/redirected_descriptor.h"
#include "platform/write_signals.h"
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

// The calls whose allocation fails: an array and a single object.
[[gnu::noinline]] void AllocateTooMuch() {
  kept = new char[too_much];
  asm volatile("");  // keeps the call from becoming a tail jump
}
[[gnu::noinline]] void AllocateTooMuchAlone() {
  kept = static_cast<char*>(::operator new(too_much));
  asm volatile("");
}

// Whether address lies in function's own code.
bool Inside(void (*function)(), uintptr_t address) {
  const auto start = reinterpret_cast<uintptr_t>(test::CodeStart(function));
  return address > start && address < start + test::SymbolSize(function);
}

// The call the child's run makes.
void (*allocate)() = nullptr;

TEST(AllocationFailureDeathTest, IsReportedAtTheFailingCall) {
  for (void (*call)() : {&AllocateTooMuch, &AllocateTooMuchAlone}) {
    SCOPED_TRACE(call == &AllocateTooMuch ? "new[]" : "new");
    allocate = call;
    const test::ChildResult run = test::RunToTheEnd(
        [] {
          RunUnderTopLevelHandler([] {
            InstallErrorKinds();
            allocate();
          });
        },
        1);
    const std::optional<platform::Module> module = platform::FindModule(test::CodeStart(allocate));
    ASSERT_TRUE(module.has_value());
    const std::string head =
        "Exception EOutOfMemory in module " + std::string(module->file_name.begin(), module->file_name.end()) + " at ";
    const std::string err = WithoutSanitizerWarning(run.err);
    ASSERT_TRUE(err.starts_with(head)) << err;
    EXPECT_EQ(err.substr(head.size() + 8), ".\r\nOut of memory.\r\n\r\n");
    const uintptr_t offset = std::stoul(err.substr(head.size(), 8), nullptr, 16);
    EXPECT_TRUE(Inside(allocate, module->base + offset)) << err;
  }
}

// Without the machinery: run-time error 203 at the failing call, as an absolute address.
TEST(AllocationFailureDeathTest, WithoutTheMachineryIsRunTimeError203AtTheFailingCall) {
  const test::ChildResult run = test::RunToTheEnd([] { RunUnderTopLevelHandler(AllocateTooMuch); }, 203);
  const std::string head = "Runtime error 203 at ";
  ASSERT_TRUE(run.out.starts_with(head) && run.out.ends_with("\r\n")) << run.out;
  const uintptr_t address = std::stoull(run.out.substr(head.size()), nullptr, 16);
  EXPECT_TRUE(Inside(&AllocateTooMuch, address)) << run.out;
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

// Memory out for good: no data segment or mapping grows from here on, and the heap's
// free blocks are used up, so that every later allocation fails too.
void RunOutOfMemory() {
  const rlimit none{0, 0};
  if (setrlimit(RLIMIT_DATA, &none) != 0) _exit(97);
  while (std::malloc(16) != nullptr) {
  }
}

// Memory runs out after the start while the output is held for a pipe without reader: the
// report's flush fails, and that failure is reported instead, its error object made
// without the memory that is gone.
TEST(AllocationFailureDeathTest, AFailingFlushOfItsReportIsReportedInstead) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator maps memory of its own: the program's memory cannot run out alone";
#endif
  // Under qemu-user the emulator keeps the data limit for itself: it binds nothing there.
  const test::ChildResult probe = test::RunInChild([] {
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_DATA, &none) != 0) return 97;
    return std::malloc(size_t{64} << 20) == nullptr ? 0 : 1;
  });
  if (probe.exit_code != 0) GTEST_SKIP() << "a data limit of 0 binds nothing here (status " << probe.exit_code << ")";
  const test::ChildResult run = test::RunToTheEnd(
      [] {
        RunUnderTopLevelHandler([] {
          console::InitStreams();
          InstallErrorKinds();
          platform::IgnoreWriteSignals();
          test::PointStandardOutputAtAPipeWithoutReader();
          console::PutText(console::StdOut, u"zadejte r:");
          RunOutOfMemory();
          AllocateTooMuch();
        });
      },
      1);
  EXPECT_TRUE(run.err.starts_with("Exception EInOutError in module ")) << run.err;
  EXPECT_TRUE(run.err.ends_with(".\r\nI/O error 232.\r\n\r\n")) << run.err;
}

// The nothrow forms leave a refused request to their caller: a null block, and the run
// goes on.
TEST(AllocationFunctions, TheNothrowFormsGiveANullBlockForARequestNoneGrants) {
  EXPECT_EQ(::operator new(too_much, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](too_much, std::nothrow), nullptr);
}

// Bytes the C library's heap has handed out.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Each allocation function takes its block from the C library's heap, a zero-byte request
// a block of its own too, and each deallocation function gives it back there. The
// sanitizer's allocator keeps no such count: there its leak check, at the exit, tells a
// block not given back.
TEST(AllocationFunctions, EveryFormTakesFromAndGivesBackToTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kCounted = false;
#else
  constexpr bool kCounted = true;
#endif
  constexpr size_t kBlock = 1 << 20;
  const struct {
    const char* what;
    void* (*allocate)(size_t);
    void (*release)(void*, size_t);
  } cases[] = {
      {"new, delete", [](size_t n) { return ::operator new(n); }, [](void* p, size_t) { ::operator delete(p); }},
      {"new[], delete[]", [](size_t n) { return ::operator new[](n); },
       [](void* p, size_t) { ::operator delete[](p); }},
  // The sized forms are declared only where the compiler has sized deallocation on (GCC by
  // default; clang 14 only with -fsized-deallocation).
#if defined(__cpp_sized_deallocation)
      {"new, sized delete", [](size_t n) { return ::operator new(n); },
       [](void* p, size_t n) { ::operator delete(p, n); }},
      {"new[], sized delete[]", [](size_t n) { return ::operator new[](n); },
       [](void* p, size_t n) { ::operator delete[](p, n); }},
#endif
      {"nothrow new, nothrow delete", [](size_t n) { return ::operator new(n, std::nothrow); },
       [](void* p, size_t) { ::operator delete(p, std::nothrow); }},
      {"nothrow new[], nothrow delete[]", [](size_t n) { return ::operator new[](n, std::nothrow); },
       [](void* p, size_t) { ::operator delete[](p, std::nothrow); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = HeapInUse();
    void* block = c.allocate(kBlock);
    ASSERT_NE(block, nullptr);
    if (kCounted) {
      EXPECT_GE(HeapInUse(), before + kBlock);
    }
    c.release(block, kBlock);
    if (kCounted) {
      EXPECT_EQ(HeapInUse(), before);
    }
    void* first = c.allocate(0);
    void* second = c.allocate(0);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(first, second);
    c.release(first, 0);
    c.release(second, 0);
  }
}

}  // namespace
}  // namespace sphere::errors
