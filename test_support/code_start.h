// Where a function's code starts, for tests that compare a code address the system reports
// with a function of theirs.
#pragma once

#include <cstdint>

namespace sphere::test {

// The function's address, less the Thumb bit that 32-bit ARM's pointers to Thumb code carry
// and the code addresses the CPU reports do not. On 64-bit POWER's ELFv1 a function pointer
// points at the function's descriptor, whose first word is the code's address; so does one
// with bit 1 set on PA-RISC (a plabel, as code that may be shared takes a function's address).
template <class F>
const void* CodeStart(F* function) {
  auto address = reinterpret_cast<uintptr_t>(function);
#if defined(__arm__)
  address &= ~uintptr_t{1};
#elif defined(__powerpc64__) && _CALL_ELF == 1
  address = *reinterpret_cast<const uintptr_t*>(address);
#elif defined(__hppa__)
  if (address & 2) address = *reinterpret_cast<const uintptr_t*>(address & ~uintptr_t{3});
#endif
  return reinterpret_cast<const void*>(address);
}

}  // namespace sphere::test
