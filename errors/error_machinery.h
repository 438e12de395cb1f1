// The error machinery's run-wide state and its one owner: the hooks (ErrorHookFunction
// ErrorHook, ReportHookFunction ReportHook, FaultErrorMakerFunction fault_error_maker,
// set together by InstallErrorKinds and RemoveErrorKinds), the take-over route
// (TakeOverByCallFunction take_over_by_call, set by TakeOverByCallFromNowOn), the fault
// path (EnterFaultPath) and the error objects the top-level handler took over
// (HoldTakenOver); and installing the machinery around a run (RunUnderTopLevelHandler,
// InstallErrorKinds, RemoveErrorKinds). The units of errors/ read the state through this
// header; only error_machinery.cc writes it, each piece by the call named beside it.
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

// Makes the premade objects in reserved storage (allocating nothing), records the modules
// a fault's report names, and sets the hooks to the system's own functions.
void InstallErrorKinds();

// Releases the premade objects and clears the hooks.
void RemoveErrorKinds();

// --- Taking errors over.

// Takes a raised error over without unwinding; never returns.
using TakeOverByCallFunction = void (*)(TObject* object, const void* address);

// Null until an error can no longer be thrown; then TakeOverWithoutUnwinding, and RaiseAt
// hands each object straight to it.
extern TakeOverByCallFunction take_over_by_call;

// From now on errors are taken over by a call, never thrown, and the error hook makes
// its objects in reserved storage: at a processor fault (inside a signal handler) and
// when memory runs out (throwing needs memory). Never undone within a run.
void TakeOverByCallFromNowOn();

// Records that the run has taken the fault path; false when it had already, since a fault
// inside the fault path never starts it again.
bool EnterFaultPath();

// Records an error object that the top-level handler received by a throw, so that a
// rerun in one process can release it; the object lives for the rest of the run.
void HoldTakenOver(TObject* object);

// Installs the processor faults' signals, taken over by a call, then runs program under
// the top-level handler (RunUnderTopLevelHandlerWithoutFaultSignals). Every error that
// leaves program is reported through ReportHook or ends the run with its run-time error;
// program itself is expected to end the run.
[[noreturn]] void RunUnderTopLevelHandler(void (*program)());

}  // namespace sphere::errors
