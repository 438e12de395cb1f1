/*
 * Gives error objects their storage, on the heap or in one static array with a slot per
 * ReservedError; operator delete, where Release ends, tells the two apart by address alone.
 */
#include "errors/error_kinds.h"

namespace sphere::errors {

EOutOfMemory* OutOfMemoryError = nullptr;
EInvalidPointer* InvalidPointerError = nullptr;

namespace {

alignas(std::max_align_t) unsigned char storage[static_cast<size_t>(ReservedError::kCount)][kErrorObjectSize];

}  // namespace

void* TObject::operator new(size_t size) { return ::operator new(size); }

void TObject::Release() {
  if (const auto* heap = As<EHeapException>(); heap != nullptr && !heap->FreeAllowed) return;
  TObject::operator delete(this);
}

void TObject::operator delete(void* object) {
  if (!IsReserved(object)) ::operator delete(object);
}

void* ReservedStorage(ReservedError slot) { return storage[static_cast<size_t>(slot)]; }

bool IsReserved(const void* object) {
  const auto at = reinterpret_cast<uintptr_t>(object);
  const auto begin = reinterpret_cast<uintptr_t>(&storage);
  // Half-open range: the address just past the last slot is not reserved, nor is null.
  return at >= begin && at - begin < sizeof storage;
}

}  // namespace sphere::errors
