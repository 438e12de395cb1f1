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

// Takes a raised error over on the fault path; never returns.
using FaultPathTakeOverFunction = void (*)(TObject* object, const void* address);

// Set by the top-level handler when it takes a processor fault over, never cleared:
// from then on RaiseAt hands each object straight to it instead of throwing, and the
// error hook makes its objects in reserved storage, so that nothing from the fault
// signal to the exit throws or allocates.
extern FaultPathTakeOverFunction FaultPathTakeOver;

// Throws RaisedError{object, address}, or on the fault path calls FaultPathTakeOver; a
// null object ends the run with run-time error 216.
[[noreturn]] void RaiseAt(TObject* object, const void* address);

}  // namespace sphere::errors
