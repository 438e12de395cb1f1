// Extended reals that tests name, and how failure messages show an extended real.
#pragma once

#include <ostream>

#include "fpu/extended.h"

namespace sphere::test {

using fpu::Extended;
using fpu::kIntegerBit;
using fpu::MakeExtended;

// +0 and -0.
inline constexpr Extended kZero = MakeExtended(false, 0, 0);
inline constexpr Extended kMinusZero = MakeExtended(true, 0, 0);
// Small exact values: 1, -1 and 3.
inline constexpr Extended kOne = MakeExtended(false, 0x3FFF, kIntegerBit);
inline constexpr Extended kMinusOne = MakeExtended(true, 0x3FFF, kIntegerBit);
inline constexpr Extended kThree = MakeExtended(false, 0x4000, 0xC000000000000000);
// +infinity and -infinity.
inline constexpr Extended kInfinity = MakeExtended(false, 0x7FFF, kIntegerBit);
inline constexpr Extended kMinusInfinity = MakeExtended(true, 0x7FFF, kIntegerBit);
// The largest finite value.
inline constexpr Extended kLargest = MakeExtended(false, 0x7FFE, 0xFFFFFFFFFFFFFFFF);
// The smallest normal value.
inline constexpr Extended kSmallestNormal = MakeExtended(false, 0x0001, kIntegerBit);
// The smallest denormal.
inline constexpr Extended kDenormal = MakeExtended(false, 0x0000, 1);
// Exponent field 0 with the integer bit set: the x87 reads it as a normal.
inline constexpr Extended kPseudoDenormal = MakeExtended(false, 0x0000, kIntegerBit);
// Integer bit clear under a non-zero exponent: an operand the x87 rejects.
inline constexpr Extended kUnnormal = MakeExtended(false, 0x3FFF, 0x4000000000000000);
// Exponent all ones without the integer bit: rejected too.
inline constexpr Extended kPseudoInfinity = MakeExtended(false, 0x7FFF, 0);
// A quiet and a signalling NaN, both positive with the lowest payload bit set.
inline constexpr Extended kQuietNaN = MakeExtended(false, 0x7FFF, 0xC000000000000001);
inline constexpr Extended kSignalingNaN = MakeExtended(false, 0x7FFF, 0x8000000000000001);
// The NaN an invalid operation delivers.
inline constexpr Extended kIndefinite = MakeExtended(true, 0x7FFF, 0xC000000000000000);

}  // namespace sphere::test

namespace sphere::fpu {

// GoogleTest's printer, found by argument lookup: "SEXP:SIGNIFICAND" in upper-case hex,
// e.g. "3FFF:8000000000000000" for 1.
void PrintTo(const Extended& x, std::ostream* out);

}  // namespace sphere::fpu
