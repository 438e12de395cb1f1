// What a fault's exception code stands for: an error number, or a run-time error code.
#pragma once

#include <cstdint>

namespace sphere::errors {

// The error number of an exception code; kExternalExceptionNumber for a code without a
// kind of its own.
uint8_t FaultNumber(uint32_t exception_code);

// The run-time error code of a fault that no fault object maker takes over; 255 for a
// code without a row.
uint8_t RunErrorFromFault(uint32_t exception_code);

}  // namespace sphere::errors
