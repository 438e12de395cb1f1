// Raising an error object so that only the top-level handler receives it.
#pragma once

#include "errors/error_kinds.h"

namespace sphere::errors {

// The system's own error in flight. Deliberately not a std::exception: nothing but the
// top-level handler is meant to catch it.
struct RaisedError {
  TObject* object;      // never null
  const void* address;  // the code address the report names
};

// The run-time error code of raising a null object.
inline constexpr int32_t kRunErrorNullRaise = 216;

// Takes a raised error over without unwinding; never returns.
using TakeOverByCallFunction = void (*)(TObject* object, const void* address);

// Set, and never cleared, once an error can no longer be thrown: at a processor fault
// (inside a signal handler) and when memory runs out (throwing needs memory). From then
// on RaiseAt hands each object straight to it, and the error hook makes its objects in
// reserved storage, so that nothing to the exit throws or allocates.
extern TakeOverByCallFunction TakeOverByCall;

// Throws RaisedError{object, address}, or once TakeOverByCall is set calls it; a null
// object ends the run with run-time error 216.
[[noreturn]] void RaiseAt(TObject* object, const void* address);

}  // namespace sphere::errors
