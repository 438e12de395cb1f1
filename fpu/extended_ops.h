// The pure extended operations: results as the x87 gives them with every exception
// masked, precision control 64 bits and rounding to nearest, ties to even. Each raises
// its exception flags into the given status and never traps; trapping is the unit's
// business (fpu/arithmetic.h), and the status's unmasked bits tell an operation which
// overflow or underflow will trap, since the x87 raises other flags for those.
#pragma once

#include <cstdint>

#include "fpu/extended.h"
#include "fpu/float_status.h"

namespace sphere::fpu {

// Ordering of two values as FCOM reports it.
enum class Ordering { kLess, kEqual, kGreater, kUnordered };

// a + b (FADD).
Extended ExtendedAdd(Extended a, Extended b, FloatStatus& status);
// a - b (FSUB).
Extended ExtendedSubtract(Extended a, Extended b, FloatStatus& status);
// a × b (FMUL).
Extended ExtendedMultiply(Extended a, Extended b, FloatStatus& status);
// a ÷ b (FDIV).
Extended ExtendedDivide(Extended a, Extended b, FloatStatus& status);
// -a (FCHS): flips the sign bit of any encoding and raises nothing.
Extended ExtendedNegate(Extended a);
// Compares a with b as FCOM does: unordered, with invalid raised, when either is a NaN
// or an encoding the x87 rejects.
Ordering ExtendedCompare(Extended a, Extended b, FloatStatus& status);
// The double with these 64 bits exactly (FLD m64): denormal raised for a denormal, invalid
// and a quiet NaN for a signalling NaN. Bits, because a double copied through the x87 stack
// (x86-32 code may do so) arrives with a signalling NaN already quieted.
Extended ExtendedFromDouble(uint64_t bits, FloatStatus& status);
// The integer n exactly (FILD m64).
Extended ExtendedFromInt64(int64_t n);
// The unsigned integer n exactly: +0 for 0.
Extended ExtendedFromUint64(uint64_t n);
// a rounded to the double format (FST m64), as the 64 bits of the double.
uint64_t ExtendedRoundToDouble(Extended a, FloatStatus& status);
// a rounded to an integral value, to nearest, ties to even (FRNDINT).
Extended ExtendedRoundToInteger(Extended a, FloatStatus& status);
// The integer held by a, which must be integral, not negative and below 2^64.
uint64_t ExtendedIntegralToUint64(Extended a);

}  // namespace sphere::fpu
