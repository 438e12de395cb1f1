// Functions that make the processor fault, for tests of the fault path. Each is out of
// line, so that the faulting instruction lies inside it, near its start.
#pragma once

#include <cstdint>

#include "test_support/code_start.h"

namespace sphere::test {

// Reads address.
int ReadFrom(const volatile int* address);
// Writes 1 to address.
void WriteTo(volatile int* address);
// a / b: b == 0 is a processor fault where the CPU traps it (fault_syndrome.h tells).
int Divide(int a, int b);
// Calls itself until the stack is exhausted; never returns.
int Recurse(int depth);

// The address the wild accesses below touch: in no mapping, on the first page.
inline constexpr uintptr_t kWildAddress = 0x124;

// The faults themselves, each by way of the function above that faults.
void ReadWild();          // ReadFrom(kWildAddress)
void WriteWild();         // WriteTo(kWildAddress)
void DivideByZero();      // Divide(7, 0)
void OverflowTheStack();  // Recurse(0)

}  // namespace sphere::test
