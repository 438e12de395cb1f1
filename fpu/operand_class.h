// What the x87 makes of an 80-bit encoding when it is an operand.
#pragma once

#include "fpu/extended.h"
#include "fpu/wide_integer.h"

namespace sphere::fpu {

// The kinds of operand the x87 tells apart.
enum class OperandClass {
  kZero,          // exponent 0, significand 0
  kDenormal,      // exponent 0, significand not 0: a denormal, or a pseudo-denormal with its integer bit set
  kNormal,        // exponent 1 to 0x7FFE with the integer bit set
  kInfinity,      // exponent 0x7FFF, significand exactly the integer bit
  kQuietNaN,      // exponent 0x7FFF, integer and quiet bits set
  kSignalingNaN,  // exponent 0x7FFF, integer bit set, quiet bit clear, fraction not 0
  kUnsupported,   // integer bit clear with a non-zero exponent: unnormal, pseudo-infinity, pseudo-NaN
};

// The class of x as an operand.
constexpr OperandClass ClassOf(Extended x) {
  const uint16_t exponent = BiasedExponentOf(x);
  if (exponent == 0) return x.significand == 0 ? OperandClass::kZero : OperandClass::kDenormal;
  if ((x.significand & kIntegerBit) == 0) return OperandClass::kUnsupported;
  if (exponent != kMaxBiasedExponent) return OperandClass::kNormal;
  if (x.significand == kIntegerBit) return OperandClass::kInfinity;
  return (x.significand & kQuietBit) != 0 ? OperandClass::kQuietNaN : OperandClass::kSignalingNaN;
}

// True for either kind of NaN.
constexpr bool IsNaNClass(OperandClass c) { return c == OperandClass::kQuietNaN || c == OperandClass::kSignalingNaN; }

// A finite non-zero operand as exponent and significand with the integer bit set: a
// denormal's exponent goes below 1 instead, so every operand is scaled the same way.
struct Normalized {
  int32_t exponent;
  uint64_t significand;
};

// x, a finite non-zero operand (normal, denormal or pseudo-denormal), normalized.
constexpr Normalized Normalize(Extended x) {
  const int32_t exponent = BiasedExponentOf(x) == 0 ? 1 : BiasedExponentOf(x);
  const int shift = LeadingZeros64(x.significand);
  return Normalized{exponent - shift, x.significand << shift};
}

}  // namespace sphere::fpu
