// Numeric run-time errors: the ends of a run that make no error object.
#pragma once

#include <cstdint>

namespace sphere::errors {

// The code address of the numeric run-time error that is due; null while none is.
extern const void* RunErrorAddress;

// Ends the run with run-time error code at address: records the address, then EndRun(code).
[[noreturn]] void RunError(int32_t code, const void* address);

}  // namespace sphere::errors
