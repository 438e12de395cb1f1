#include "errors/installing.h"

#include <gtest/gtest.h>

#include "errors/error_kinds.h"
#include "errors/fault_errors.h"
#include "errors/raising.h"
#include "errors/run_state.h"
#include "errors/top_level_handler.h"

namespace sphere::errors {
namespace {

// The hooks lead to the system's own functions only while the machinery is installed;
// the premade objects exist, in reserved storage, only as long.
TEST(InstallingTheMachinery, SetsTheSystemsOwnHooksAndPremadeObjectsUntilRemoved) {
  EXPECT_EQ(ErrorHook, nullptr);
  EXPECT_EQ(ReportHook, nullptr);
  EXPECT_EQ(fault_error_maker, nullptr);

  InstallErrorKinds();
  EXPECT_EQ(ErrorHook, &RaiseErrorNumber);
  EXPECT_EQ(ReportHook, &ReportAndEndRun);
  EXPECT_EQ(fault_error_maker, &MakeFaultError);
  EXPECT_TRUE(IsReserved(OutOfMemoryError));
  EXPECT_TRUE(IsReserved(InvalidPointerError));

  RemoveErrorKinds();
  EXPECT_EQ(OutOfMemoryError, nullptr);
  EXPECT_EQ(InvalidPointerError, nullptr);
  EXPECT_EQ(ErrorHook, nullptr);
  EXPECT_EQ(ReportHook, nullptr);
  EXPECT_EQ(fault_error_maker, nullptr);
}

}  // namespace
}  // namespace sphere::errors
