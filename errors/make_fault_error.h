// The error object of an operating-system fault.
#pragma once

#include "errors/error_kinds.h"
#include "platform/fault_signals.h"

namespace sphere::errors {

// The object of the fault's kind (FaultNumber), its FaultRecord a copy of record. An
// access violation names the code address, the module holding it, the access and the data
// address; a code without a kind of its own makes an EExternalException naming the code.
// Allocates nothing and is async-signal-safe: the object is made in the storage reserved
// for the fault (ReservedError::kFault), in place of the one made there before; a run
// takes only one fault over.
Exception* MakeFaultError(const platform::ExceptionRecord& record);

}  // namespace sphere::errors
