// Installing and removing the error machinery: premade objects and hooks.
#pragma once

#include "errors/error_kinds.h"

namespace sphere::errors {

// Raised for every out-of-memory error; made at start-up in reserved storage, so that
// neither making nor raising it allocates.
extern EOutOfMemory* OutOfMemoryError;
// Raised for every invalid-pointer error; made at start-up likewise.
extern EInvalidPointer* InvalidPointerError;

// Records the modules, makes the premade objects in reserved storage (allocating
// nothing) and installs ErrorHook, ReportHook and FaultErrorMaker.
void InstallErrorKinds();

// Releases the premade objects and removes the hooks.
void RemoveErrorKinds();

}  // namespace sphere::errors
