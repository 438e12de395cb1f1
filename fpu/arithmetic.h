// Extended arithmetic under the thread's floating-point unit: each operation records
// its flags in the unit and, when one of them is unmasked in the control word, throws
// FloatingPointFault with that flag and the caller's code address instead of returning
// a result.
#pragma once

#include <bit>
#include <cstdint>

#include "fpu/extended.h"
#include "fpu/extended_ops.h"

namespace sphere::fpu {

// a + b.
Extended Add(Extended a, Extended b);
// a - b.
Extended Subtract(Extended a, Extended b);
// a × b.
Extended Multiply(Extended a, Extended b);
// a ÷ b.
Extended Divide(Extended a, Extended b);
// -a; never traps.
Extended Negate(Extended a);
// a compared with b.
Ordering Compare(Extended a, Extended b);
// The double with these 64 bits, exactly; a signalling NaN reaches the unit only this way.
Extended FromDoubleBits(uint64_t bits);
// The double d, exactly. Inlined, so that a trap reports the caller's address.
[[gnu::always_inline]] inline Extended FromDouble(double d) { return FromDoubleBits(std::bit_cast<uint64_t>(d)); }
// The integer n, exactly; never traps.
Extended FromInt64(int64_t n);
// The unsigned integer n, exactly; never traps.
Extended FromUint64(uint64_t n);
// a rounded to a double; the overflow of a value beyond the double range traps here.
double RoundToDouble(Extended a);
// a rounded to an integral value, ties to even.
Extended RoundToInteger(Extended a);
// The integer held by a (integral, not negative, below 2^64); never traps.
uint64_t IntegralToUint64(Extended a);

}  // namespace sphere::fpu
