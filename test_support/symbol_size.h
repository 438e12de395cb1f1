// The size and the code of a function of the running test program, from its ELF symbol table.
#pragma once

#include <cstddef>

namespace sphere::test {

// The byte size the symbol table gives the function that starts at function; 0 when the
// program's file has no symbol for it (a stripped file).
size_t SymbolSize(const void* function);

// Whether address, a return address, lies in the code of function, a C++ function: past
// the start and before the end of its own symbol or of a function local to it, such as a
// lambda of it that an unoptimised build keeps out of line. False when the file has no
// symbol for it.
bool InCodeOf(const void* address, const void* function);

}  // namespace sphere::test
