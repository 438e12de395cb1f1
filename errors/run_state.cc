#include "errors/run_state.h"

#include <algorithm>
#include <array>
#include <utility>

#include "errors/run_state_testing.h"

namespace sphere::errors {

ErrorHookFunction ErrorHook = nullptr;
ReportHookFunction ReportHook = nullptr;
FaultErrorMakerFunction fault_error_maker = nullptr;
TakeOverByCallFunction take_over_by_call = nullptr;

namespace {

// Set by the first fault and never cleared within a run: every fault path ends the run.
bool in_fault_path = false;

// A run takes over its error and, at most, the error of its report's failing flush,
// whose report then finds nothing left to flush; a fault's objects live in reserved
// storage and are taken over by a call.
constexpr size_t kMaxTakenOver = 2;
// The error objects the top-level handler received by a throw this run, oldest first.
std::array<TObject*, kMaxTakenOver> taken_over{};
size_t taken_over_count = 0;

}  // namespace

void SetHooks(const ErrorHooks& hooks) {
  ErrorHook = hooks.error;
  ReportHook = hooks.report;
  fault_error_maker = hooks.fault_error_maker;
}

void TakeOverByCallFromNowOn(TakeOverByCallFunction take_over) { take_over_by_call = take_over; }

bool EnterFaultPath() { return !std::exchange(in_fault_path, true); }

void HoldTakenOver(TObject* object) {
  // One more would stay allocated until the process ends, as every error object may.
  if (taken_over_count == kMaxTakenOver) return;
  if (std::find(taken_over.begin(), taken_over.begin() + taken_over_count, object) ==
      taken_over.begin() + taken_over_count) {
    taken_over[taken_over_count++] = object;
  }
}

void ResetRunState() {
  // The premade objects among them keep their reserved storage.
  for (size_t i = 0; i < taken_over_count; ++i) taken_over[i]->Release();
  taken_over_count = 0;
  in_fault_path = false;
  take_over_by_call = nullptr;
  SetHooks({nullptr, nullptr, nullptr});
}

}  // namespace sphere::errors
