// Storage for the error objects that must exist without allocating: the premade objects
// and those of the fault path, reserved before any error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

#include "errors/error_kinds.h"

namespace sphere::errors {

// One place for one error object; each is never freed.
enum class ReservedError {
  kOutOfMemory,     // OutOfMemoryError
  kInvalidPointer,  // InvalidPointerError
  kFault,           // the error object of the run's one fault
  kAfterFault,      // the one error raised while a fault is reported: its failing flush's
  kCount,
};

// Room for an object of any kind: every kind is one of these or adds nothing to it.
inline constexpr size_t kErrorObjectSize = std::max({sizeof(EHeapException), sizeof(EInOutError), sizeof(EExternal)});

// The storage of slot.
void* ReservedStorage(ReservedError slot);

// Whether object lies in reserved storage.
bool IsReserved(const void* object);

// Makes a Kind in slot, in place of whatever the slot held.
template <class Kind, class... Arguments>
Kind* PlaceError(ReservedError slot, Arguments&&... arguments) {
  static_assert(sizeof(Kind) <= kErrorObjectSize && alignof(Kind) <= alignof(std::max_align_t));
  return ::new (ReservedStorage(slot)) Kind(std::forward<Arguments>(arguments)...);
}

}  // namespace sphere::errors
