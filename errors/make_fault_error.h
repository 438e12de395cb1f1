// The error object of an operating-system fault.
#pragma once

#include "errors/error_kinds.h"
#include "platform/fault_signals.h"

namespace sphere::errors {

// A new object of the fault's kind (FaultNumber), its FaultRecord a copy of record. An
// access violation names the code address, the module holding it, the access and the data
// address; a code without a kind of its own makes an EExternalException naming the code.
// Raises OutOfMemoryError when the object cannot be allocated.
Exception* MakeFaultError(const platform::ExceptionRecord& record);

}  // namespace sphere::errors
