// What a processor fault or a trapped floating-point exception becomes: an error object
// made without allocating, or the run-time error that ends the run.
#pragma once

#include <cstdint>

#include "errors/error_kinds.h"
#include "fpu/floating_point_fault.h"
#include "platform/fault_signals.h"

namespace sphere::errors {

// The error number of an exception code; kExternalExceptionNumber for a code without a
// kind of its own.
uint8_t FaultNumber(uint32_t exception_code);

// The run-time error code of a fault that no fault object maker takes over; 255 for a
// code without a row.
uint8_t RunErrorFromFault(uint32_t exception_code);

// The record of a trapped floating-point exception: the code of its flag and the
// operation's address.
platform::ExceptionRecord FaultRecordOf(const fpu::FloatingPointFault& fault);

// Resets the floating-point unit, then returns fault_error_maker's object for the fault.
// Without a maker, or without an object from it, ends the run with RunErrorFromFault of
// the code at the fault's address. So does any fault after the first: a fault inside the
// fault path never starts it again.
Exception* ErrorFromFault(const platform::ExceptionRecord& record);

// The object of the fault's kind (FaultNumber), its FaultRecord a copy of record. An
// access violation names the code address, the module holding it, the access and the data
// address; a code without a kind of its own makes an EExternalException naming the code.
// Allocates nothing and is async-signal-safe: the object is made in the storage reserved
// for the fault (ReservedError::kFault), in place of the one made there before; a run
// takes only one fault over.
Exception* MakeFaultError(const platform::ExceptionRecord& record);

}  // namespace sphere::errors
