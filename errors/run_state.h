// The error machinery's state for the whole run: read by the units of errors/, written
// only by run_state.cc, each piece through the one call named beside it.
#pragma once

#include <cstdint>

#include "errors/error_kinds.h"
#include "platform/fault_signals.h"

namespace sphere::errors {

// --- The hooks, null while the machinery is not installed.

// Turns an error number (0 to 127) and a code address into a raised error object.
using ErrorHookFunction = void (*)(uint8_t number, const void* address);
// Reports object raised at address and ends the run; never returns.
using ReportHookFunction = void (*)(TObject* object, const void* address);
// Makes the error object of a fault.
using FaultErrorMakerFunction = Exception* (*)(const platform::ExceptionRecord& record);

// Called by SignalError; the system's own is RaiseErrorNumber.
extern ErrorHookFunction ErrorHook;
// Called by the top-level handler with each error object; the system's own is
// ReportAndEndRun.
extern ReportHookFunction ReportHook;
// Called by ErrorFromFault; the system's own is MakeFaultError.
extern FaultErrorMakerFunction fault_error_maker;

// The three hooks together.
struct ErrorHooks {
  ErrorHookFunction error;
  ReportHookFunction report;
  FaultErrorMakerFunction fault_error_maker;
};

// The one writer of the hooks.
void SetHooks(const ErrorHooks& hooks);

// --- The take-over route.

// Takes a raised error over without unwinding; never returns.
using TakeOverByCallFunction = void (*)(TObject* object, const void* address);

// Null until an error can no longer be thrown; then RaiseAt hands each object straight
// to it, and the error hook makes its objects in reserved storage.
extern TakeOverByCallFunction take_over_by_call;

// From now on errors go to take_over by a call, never thrown: at a processor fault
// (inside a signal handler) and when memory runs out (throwing needs memory). The
// system's own route is TakeOverWithoutUnwinding. Never undone within a run.
void TakeOverByCallFromNowOn(TakeOverByCallFunction take_over);

// --- The fault path.

// Records that the run has taken the fault path; false when it had already, since a fault
// inside the fault path never starts it again.
bool EnterFaultPath();

// --- The error objects taken over.

// Records an error object that the top-level handler received by a throw, so that a
// rerun in one process can release it; the object lives for the rest of the run.
void HoldTakenOver(TObject* object);

}  // namespace sphere::errors
