// The size of a function of the running test program, from its ELF symbol table.
#pragma once

#include <cstddef>

namespace sphere::test {

// The byte size the symbol table gives the function that starts at function; 0 when the
// program's file has no symbol for it (a stripped file).
size_t SymbolSize(const void* function);

}  // namespace sphere::test
