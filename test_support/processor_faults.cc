#include "test_support/processor_faults.h"

namespace sphere::test {
namespace {

// A depth never reached, which keeps Recurse from being a tail call or provably endless.
volatile int never = -1;
// Read at run time, so that the compiler sees no constant to fold or warn about.
volatile uintptr_t wild_address = kWildAddress;
volatile int zero = 0;
volatile int sink;

}  // namespace

// The sanitizers must let each access and division through to the CPU.
__attribute__((noinline, no_sanitize("null"))) int ReadFrom(const volatile int* address) { return *address; }

__attribute__((noinline, no_sanitize("null"))) void WriteTo(volatile int* address) { *address = 1; }

__attribute__((noinline, no_sanitize("integer-divide-by-zero"))) int Divide(int a, int b) { return a / b; }

// Left uninstrumented: with AddressSanitizer's redzones the function grows past the window
// in which the fault site is looked for.
__attribute__((noinline, no_sanitize("address"))) int Recurse(int depth) {
  volatile char frame[512];
  frame[depth % 512] = static_cast<char>(depth);
  if (depth == never) return 0;
  return Recurse(depth + 1) + frame[depth % 512];
}

void ReadWild() { sink = ReadFrom(reinterpret_cast<const volatile int*>(wild_address)); }
void WriteWild() { WriteTo(reinterpret_cast<volatile int*>(wild_address)); }
void DivideByZero() { sink = Divide(7, zero); }
void OverflowTheStack() { sink = Recurse(0); }

}  // namespace sphere::test
