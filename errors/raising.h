// How an error is raised so that only the top-level handler receives it: by its number,
// as an object, or from a failed input or output.
#pragma once

#include <cstdint>

#include "errors/error_kinds.h"
#include "errors/error_numbers.h"

namespace sphere::errors {

// --- The error objects of the numbers with a row (error_numbers.h).

// A new object of the kind of number (kFirstMappedErrorNumber to kLastMappedErrorNumber)
// with its message.
Exception* MakeMappedError(uint8_t number);

// The same object made in slot, without allocating.
Exception* PlaceMappedError(uint8_t number, ReservedError slot);

// --- Signalling a run-time error by its number.

// Signals error number (only its low seven bits count) at code address: through
// ErrorHook when installed, otherwise, or when the hook returns, as a numeric run-time
// error. Never returns.
[[noreturn]] void SignalError(uint8_t number, const void* address);

// The system's own error hook: raises the object of the error number at address (the
// premade object of 1 and 2, a new one otherwise; in reserved storage once
// take_over_by_call is set); an allocation that fails meanwhile signals error number 1.
[[noreturn]] void RaiseErrorNumber(uint8_t number, const void* address);

// --- Raising an error object so that only the top-level handler receives it.

// The system's own error in flight. Deliberately not a std::exception: nothing but the
// top-level handler is meant to catch it.
struct RaisedError {
  TObject* object;      // never null
  const void* address;  // the code address the report names
};

// The run-time error code of raising a null object.
inline constexpr int32_t kRunErrorNullRaise = 216;

// Throws RaisedError{object, address}, or once take_over_by_call is set calls it; a null
// object ends the run with run-time error 216.
[[noreturn]] void RaiseAt(TObject* object, const void* address);

// --- The I/O check that ends every input or output statement.

// Returns PendingIoError and sets it to 0.
int32_t TakePendingIoError();

// Returns at once when no I/O code is pending; otherwise signals error number 0 at the
// address IoCheck returns to, the point after the check in the failing statement.
void IoCheck();

// --- The error object of a failed input or output.

// Takes the pending I/O code and makes an EInOutError with it and its message.
EInOutError* MakeIoError();

// The same object made in slot, without allocating.
EInOutError* PlaceIoError(ReservedError slot);

}  // namespace sphere::errors
