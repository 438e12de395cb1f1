// The size and the code of a function of the running test program, from its ELF symbol table.
#pragma once

#include <cstddef>
#include <type_traits>

#include "test_support/code_start.h"

namespace sphere::test {

// The byte size the symbol table gives the function whose code starts at code; 0 when the
// program's file has no symbol for it (a stripped file).
size_t SymbolSizeAt(const void* code);

// Whether address, a return address, lies in the code of the C++ function whose code starts
// at code: past the start and before the end of its own symbol or of a function local to
// it, such as a lambda of it that an unoptimised build keeps out of line. False when the
// file has no symbol for it.
bool InCodeAt(const void* address, const void* code);

// The same for a function pointer, taken to its code by CodeStart (through the descriptor
// on 64-bit POWER's ELFv1, the plabel on PA-RISC, without the Thumb bit on 32-bit ARM).
template <class F>
  requires std::is_function_v<F>
size_t SymbolSize(F* function) {
  return SymbolSizeAt(CodeStart(function));
}

template <class F>
  requires std::is_function_v<F>
bool InCodeOf(const void* address, F* function) {
  return InCodeAt(address, CodeStart(function));
}

}  // namespace sphere::test
