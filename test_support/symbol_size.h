// The size of a function of the running test program, from its ELF symbol table.
#pragma once

#include <cstddef>

#include "test_support/code_start.h"

namespace sphere::test {

// The byte size the symbol table gives the symbol at address; 0 when the program's file has
// no symbol there (a stripped file).
size_t SymbolSizeAt(const void* address);

// The size of function's symbol: at its code, or on 64-bit POWER's ELFv1 at its descriptor,
// where the function pointer points.
template <class F>
size_t SymbolSize(F* function) {
#if defined(__powerpc64__) && _CALL_ELF == 1
  return SymbolSizeAt(reinterpret_cast<const void*>(function));
#else
  return SymbolSizeAt(CodeStart(function));
#endif
}

}  // namespace sphere::test
