/*
 * Sets aside static storage with one block per slot, so that placing an error object needs no
 * heap.
 */
#include "errors/reserved_errors.h"

#include <cstdint>

namespace sphere::errors {
namespace {

alignas(std::max_align_t) unsigned char storage[static_cast<size_t>(ReservedError::kCount)][kErrorObjectSize];

}  // namespace

void* ReservedStorage(ReservedError slot) { return storage[static_cast<size_t>(slot)]; }

bool IsReserved(const void* object) {
  // Compared as integers, because the order of pointers into unrelated objects is unspecified.
  const auto at = reinterpret_cast<uintptr_t>(object);
  const auto begin = reinterpret_cast<uintptr_t>(&storage);
  return at >= begin && at - begin < sizeof storage;
}

}  // namespace sphere::errors
