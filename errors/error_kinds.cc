#include "errors/error_kinds.h"

#include "errors/reserved_errors.h"

namespace sphere::errors {

void* TObject::operator new(size_t size) { return ::operator new(size); }

void TObject::Release() {
  if (const auto* heap = As<EHeapException>(); heap != nullptr && !heap->FreeAllowed) return;
  TObject::operator delete(this);
}

void TObject::operator delete(void* object) {
  if (!IsReserved(object)) ::operator delete(object);
}

}  // namespace sphere::errors
