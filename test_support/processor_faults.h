// Functions that make the processor fault, for tests of the fault path. Each is out of
// line, so that the faulting instruction lies inside it, near its start.
#pragma once

#include <cstdint>

namespace sphere::test {

// Reads address.
int ReadFrom(const volatile int* address);
// Writes 1 to address.
void WriteTo(volatile int* address);
// a / b: b == 0 is a processor fault where the CPU traps it (fault_syndrome.h tells).
int Divide(int a, int b);
// Calls itself until the stack is exhausted; never returns.
int Recurse(int depth);

// Where a function's code starts: its address, less the Thumb bit that 32-bit ARM's
// pointers to Thumb code carry and the code addresses the CPU reports do not.
template <class F>
const void* CodeStart(F* function) {
  auto address = reinterpret_cast<uintptr_t>(function);
#if defined(__arm__)
  address &= ~uintptr_t{1};
#endif
  return reinterpret_cast<const void*>(address);
}

// The address the wild accesses below touch: in no mapping, on the first page.
inline constexpr uintptr_t kWildAddress = 0x124;

// The faults themselves, each by way of the function above that faults.
void ReadWild();          // ReadFrom(kWildAddress)
void WriteWild();         // WriteTo(kWildAddress)
void DivideByZero();      // Divide(7, 0)
void OverflowTheStack();  // Recurse(0)

}  // namespace sphere::test
