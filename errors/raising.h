// Raising errors: the error numbers (kInOutErrorNumber, kOutOfMemoryNumber,
// kInvalidPointerNumber, kAccessViolationNumber, kExternalExceptionNumber,
// RunErrorCodes, kFirstMappedErrorNumber, kLastMappedErrorNumber, MakeMappedError,
// PlaceMappedError); signalling one (SignalError, through ErrorHook, whose own function
// is RaiseErrorNumber); raising an error object (RaisedError, kRunErrorNullRaise,
// RaiseAt, through take_over_by_call once set); the I/O check
// (TakePendingIoError, IoCheck); and the error object of a failed input or output
// (MakeIoError, PlaceIoError).
#pragma once

#include <array>
#include <cstdint>

#include "errors/error_kinds.h"

namespace sphere::errors {

// --- The error numbers 0 to 127: their kinds, messages and run-time error codes.

// Error number 0, EInOutError: a failed input or output; so is any number above
// kLastMappedErrorNumber.
inline constexpr uint8_t kInOutErrorNumber = 0;
// Error number 1, EOutOfMemory: raised as the premade OutOfMemoryError.
inline constexpr uint8_t kOutOfMemoryNumber = 1;
// Error number 2, EInvalidPointer: raised as the premade InvalidPointerError.
inline constexpr uint8_t kInvalidPointerNumber = 2;
// Error number 11, EAccessViolation; a fault's object names the addresses in its message.
inline constexpr uint8_t kAccessViolationNumber = 11;
// Error number 22, EExternalException, stands for a fault without a kind of its own; a
// fault's object names the code in its message, so it is never made from the map alone.
inline constexpr uint8_t kExternalExceptionNumber = 22;

// The run-time error code of each error number when no ErrorHook is installed. Entry 0
// is never read: error number 0 takes its code from PendingIoError.
inline constexpr std::array<uint8_t, 27> RunErrorCodes = {
    0,   203, 204, 200, 201, 215, 207, 200, 205, 206,  // 0 to 9
    219, 216, 218, 217, 202, 220, 221, 222, 223, 224,  // 10 to 19
    225, 227, 0,   228, 229, 235, 236,                 // 20 to 26
};

// The first error number with a kind and message of its own; 1 and 2 have premade objects.
inline constexpr uint8_t kFirstMappedErrorNumber = 3;
// The last error number with a kind and message of its own; any number above it is an I/O error.
inline constexpr uint8_t kLastMappedErrorNumber = 26;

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
