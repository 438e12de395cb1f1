// Taking a fault over: the floating-point reset, then the fault's error object.
#pragma once

#include "errors/error_kinds.h"
#include "fpu/floating_point_fault.h"
#include "platform/fault_signals.h"

namespace sphere::errors {

// Makes the error object of a fault; MakeFaultError while the machinery is installed.
using FaultErrorMakerFunction = Exception* (*)(const platform::ExceptionRecord& record);

// Installed by InstallErrorKinds, removed by RemoveErrorKinds; null outside that span.
extern FaultErrorMakerFunction FaultErrorMaker;

// The record of a trapped floating-point exception: the code of its flag and the
// operation's address.
platform::ExceptionRecord FaultRecordOf(const fpu::FloatingPointFault& fault);

// Resets the floating-point unit, then returns FaultErrorMaker's object for the fault.
// Without a maker, or without an object from it, ends the run with RunErrorFromFault of
// the code at the fault's address. So does any fault after the first: a fault inside the
// fault path never starts it again.
Exception* ErrorFromFault(const platform::ExceptionRecord& record);

// Forgets that the fault path has been taken, as at a process's start: for a harness
// that runs the program again in one process.
void ForgetFaultPath();

}  // namespace sphere::errors
