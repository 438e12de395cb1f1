// Installing and removing the error machinery: premade objects and hooks.
#pragma once

#include "errors/error_kinds.h"

namespace sphere::errors {

// Raised for every out-of-memory error; made at start-up so that raising it allocates nothing.
extern EOutOfMemory* OutOfMemoryError;
// Raised for every invalid-pointer error; made at start-up likewise.
extern EInvalidPointer* InvalidPointerError;

// Makes the premade objects and installs ErrorHook and FaultErrorMaker.
void InstallErrorKinds();

// Releases the premade objects and removes the hooks.
void RemoveErrorKinds();

}  // namespace sphere::errors
