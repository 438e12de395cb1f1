// The program's replacements of the global allocation and deallocation functions, so
// that a failed allocation is signalled with the address of the call that made it.
// Linked into the program (and the tests of this), never into a library: the whole
// family is replaced together, so that every block is released as it was allocated.
#include <cstdlib>
#include <new>

#include "errors/allocation_failure.h"

namespace {

// The block, or the failure signalled at caller.
[[gnu::always_inline]] inline void* Allocate(size_t size, const void* caller) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  sphere::errors::SignalAllocationFailure(caller);
}

}  // namespace

// Never inlined, so that each has a return address of its own.
[[gnu::noinline]] void* operator new(size_t size) { return Allocate(size, __builtin_return_address(0)); }
[[gnu::noinline]] void* operator new[](size_t size) { return Allocate(size, __builtin_return_address(0)); }
// A caller of these handles a null block itself.
[[gnu::noinline]] void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, size_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, size_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
