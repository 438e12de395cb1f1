#include "errors/run_state.h"

#include <gtest/gtest.h>

#include "errors/run_state_testing.h"

namespace sphere::errors {
namespace {

void AnyErrorHook(uint8_t, const void*) {}
void AnyReportHook(TObject*, const void*) {}
Exception* AnyFaultErrorMaker(const platform::ExceptionRecord&) { return nullptr; }
void AnyTakeOver(TObject*, const void*) {}

// Each case leaves the state as a process starts with it, for the cases after it.
class RunStateTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetRunState(); }
};

TEST_F(RunStateTest, SetHooksSetsTheThreeTogether) {
  SetHooks({AnyErrorHook, AnyReportHook, AnyFaultErrorMaker});
  EXPECT_EQ(ErrorHook, &AnyErrorHook);
  EXPECT_EQ(ReportHook, &AnyReportHook);
  EXPECT_EQ(fault_error_maker, &AnyFaultErrorMaker);
}

TEST_F(RunStateTest, OnlyTheFirstEntryStartsTheFaultPath) {
  EXPECT_TRUE(EnterFaultPath());
  EXPECT_FALSE(EnterFaultPath());
  EXPECT_FALSE(EnterFaultPath());
}

// An object held twice is released once, and an object beyond the two held is left to
// its owner: a double release aborts (the C library's check, the sanitizers), and the
// sanitizers' leak check finds one that was held and never released.
TEST_F(RunStateTest, TheResetReleasesEachObjectHeldOnce) {
  auto* first = new EOverflow(u"first");
  auto* second = new EOverflow(u"second");
  auto* beyond = new EOverflow(u"beyond");
  HoldTakenOver(first);
  HoldTakenOver(first);
  HoldTakenOver(second);
  HoldTakenOver(beyond);
  ResetRunState();
  beyond->Release();
  ResetRunState();  // holds nothing now: releases nothing again
}

TEST_F(RunStateTest, TheResetPutsEveryPieceBackAsAProcessStartsWithIt) {
  SetHooks({AnyErrorHook, AnyReportHook, AnyFaultErrorMaker});
  TakeOverByCallFromNowOn(AnyTakeOver);
  EXPECT_EQ(take_over_by_call, &AnyTakeOver);
  ASSERT_TRUE(EnterFaultPath());

  ResetRunState();
  EXPECT_EQ(ErrorHook, nullptr);
  EXPECT_EQ(ReportHook, nullptr);
  EXPECT_EQ(fault_error_maker, nullptr);
  EXPECT_EQ(take_over_by_call, nullptr);
  EXPECT_TRUE(EnterFaultPath());  // a fault in the next run takes the fault path again
}

}  // namespace
}  // namespace sphere::errors
