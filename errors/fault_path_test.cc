// The fault path in a real process: from the fault signal to the exit nothing allocates,
// locks or throws. Its own program: it replaces the global operator new with one that
// holds a lock while it allocates, and can fault while holding it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "console/stream_output.h"
#include "console/text_stream.h"
#include "errors/installing.h"
#include "errors/top_level_handler.h"
#include "platform/module_lookup.h"
#include "platform/write_signals.h"
#include "test_support/child_process.h"
#include "test_support/fault_syndrome.h"
#include "test_support/redirected_descriptor.h"

namespace {
// The allocator's lock, as a C library's allocator holds one inside malloc.
std::mutex allocation_lock;
// While set, the next allocation faults with the lock held.
volatile bool fault_in_allocation = false;
int* volatile nowhere = nullptr;

// A write to address 0, which the sanitizers must let through to the CPU.
__attribute__((noinline, no_sanitize("null"))) void WriteToNowhere() { *nowhere = 1; }
}  // namespace

// Out of line, like the deletes below, so that no caller sees new paired with free.
[[gnu::noinline]] void* operator new(size_t size) {
  const std::lock_guard<std::mutex> hold(allocation_lock);
  if (fault_in_allocation) WriteToNowhere();
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
[[gnu::noinline]] void operator delete(void* block) noexcept {
  const std::lock_guard<std::mutex> hold(allocation_lock);
  std::free(block);
}
[[gnu::noinline]] void operator delete(void* block, size_t) noexcept { operator delete(block); }

namespace sphere::errors {
namespace {

// A hang fails the test within this time instead of holding the suite.
constexpr std::chrono::milliseconds kHangLimit{10'000};

// The report of a fault, in the test program's module.
void ExpectReport(const test::ChildResult& run, const std::string& kind, const std::string& message_start) {
  EXPECT_FALSE(run.timed_out) << "the fault path hung";
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 1);
  const std::string head = "Exception " + kind + " in module ";
  EXPECT_TRUE(run.err.starts_with(head)) << run.err;
  const size_t second_line = run.err.find(".\r\n");
  ASSERT_NE(second_line, std::string::npos) << run.err;
  EXPECT_TRUE(run.err.substr(second_line + 3).starts_with(message_start)) << run.err;
  EXPECT_TRUE(run.err.ends_with(".\r\n\r\n")) << run.err;
}

// Runs program under the top-level handler with the machinery installed, in a child.
test::ChildResult RunInstalled(void (*program)()) {
  static void (*body)() = nullptr;
  body = program;
  return test::RunInChild(
      [] {
        RunUnderTopLevelHandler([] {
          console::InitStreams();
          InstallErrorKinds();
          body();
        });
        return 99;
      },
      kHangLimit);
}

// The fault arrives while the allocator holds its lock: a fault path that allocated would
// wait for that lock for ever.
TEST(FaultPath, AFaultInsideTheAllocatorIsReported) {
  const test::ChildResult run = RunInstalled([] {
    fault_in_allocation = true;
    int* volatile kept = new int(1);
    delete kept;
  });
  ExpectReport(run, "EAccessViolation", "Access violation at address ");
  const char* access = test::WriteFaultsAreToldApart() ? ". Write of address 00000000" : ". Read of address 00000000";
  EXPECT_NE(run.err.find(access), std::string::npos) << run.err;
}

// The report's flush fails (a pipe without reader): the take-over reports that failure
// instead, without throwing or allocating, and ends with exit code 1, also when the
// fault arrives while the allocator holds its lock.
TEST(FaultPath, AFailingFlushIsTakenOverWithoutExceptions) {
  static bool inside_the_allocator;
  for (const bool inside : {false, true}) {
    SCOPED_TRACE(inside ? "a fault inside the allocator" : "a fault outside it");
    inside_the_allocator = inside;
    const test::ChildResult run = RunInstalled([] {
      platform::IgnoreWriteSignals();
      test::PointStandardOutputAtAPipeWithoutReader();
      console::PutText(console::StdOut, u"zadejte r:");
      if (!inside_the_allocator) WriteToNowhere();
      fault_in_allocation = true;
      int* volatile kept = new int(1);
      delete kept;
    });
    ExpectReport(run, "EInOutError", "I/O error 232");
  }
}

// Each level puts a few bytes on the stack and calls into the C library, which reaches
// much further below: the guard is hit inside the library call.
volatile int bottom = -1;  // never reached: the stack ends first
[[gnu::noinline]] int DescendThroughTheLibrary(int depth) {
  char text[32];
  snprintf(text, sizeof text, "%d %g", depth, depth * 0.5);
  if (depth == bottom) return text[0];
  return DescendThroughTheLibrary(depth + 1) + text[0];
}

TEST(FaultPath, AStackOverflowInsideALibraryCallIsReported) {
  const test::ChildResult run = RunInstalled([] { std::printf("%d", DescendThroughTheLibrary(0)); });
  ExpectReport(run, "EStackOverflow", "Stack overflow");
}

}  // namespace
}  // namespace sphere::errors
