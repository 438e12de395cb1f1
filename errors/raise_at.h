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

// Throws RaisedError{object, address}; a null object ends the run with run-time error 216.
[[noreturn]] void RaiseAt(TObject* object, const void* address);

}  // namespace sphere::errors
