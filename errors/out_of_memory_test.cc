// An allocation that fails while an error object is made raises OutOfMemoryError instead.
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "console/pending_io_error.h"
#include "errors/fault_errors.h"
#include "errors/installing.h"
#include "errors/raising.h"
#include "errors/top_level_handler.h"
#include "platform/coverage_counters.h"

namespace {
// While set, every allocation through operator new fails.
bool fail_allocations = false;
}  // namespace

// Out of line, like the deletes below, so that the compiler does not pair an inlined
// malloc or free with a new or delete expression.
[[gnu::noinline]] void* operator new(size_t size) {
  void* block = fail_allocations ? nullptr : std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace sphere::errors {
namespace {

const void* const kAddress = reinterpret_cast<const void*>(0x00402000);

class OutOfMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallErrorKinds(); }
  void TearDown() override {
    fail_allocations = false;
    console::PendingIoError = 0;
    RemoveErrorKinds();
  }

  // What raising through make gives while allocations fail.
  template <class F>
  RaisedError RaisedWhileAllocationsFail(F make) {
    fail_allocations = true;
    try {
      make();
    } catch (const RaisedError& raised) {
      fail_allocations = false;
      return raised;
    }
    fail_allocations = false;
    ADD_FAILURE() << "nothing was raised";
    return {};
  }
};

TEST_F(OutOfMemoryTest, EveryWayOfMakingAnObjectOnTheHeapFallsBackToThePremadeOne) {
  const RaisedError by_number = RaisedWhileAllocationsFail([] { SignalError(8, kAddress); });
  EXPECT_EQ(by_number.object, OutOfMemoryError);
  EXPECT_EQ(by_number.address, kAddress);

  console::PendingIoError = 106;
  const RaisedError by_check = RaisedWhileAllocationsFail([] { IoCheck(); });
  EXPECT_EQ(by_check.object, OutOfMemoryError);
  EXPECT_EQ(OutOfMemoryError->MessageText, u"Out of memory");
}

// A fault's object lives in reserved storage: it is made whole however short memory is.
TEST_F(OutOfMemoryTest, AFaultsObjectNeedsNoAllocation) {
  platform::ExceptionRecord record;
  record.exception_code = platform::kStatusAccessViolation;
  record.exception_address = kAddress;
  fail_allocations = true;
  const Exception* error = MakeFaultError(record);
  fail_allocations = false;
  EXPECT_EQ(error->ClassName(), "EAccessViolation");
  EXPECT_TRUE(error->MessageText.view().starts_with(u"Access violation at address 00402000")) << error->ClassName();
}

// Installing the machinery allocates nothing, so no shortage of memory can stop it.
TEST(OutOfMemoryDeathTest, InstallingTheMachineryNeedsNoAllocation) {
  EXPECT_EXIT(
      {
        fail_allocations = true;
        InstallErrorKinds();
        platform::ExitAfterCounters(OutOfMemoryError != nullptr && InvalidPointerError != nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sphere::errors
