// Exact widening of a double (FLD m64).
#include "fpu/double_format.h"
#include "fpu/extended_ops.h"
#include "fpu/wide_integer.h"

namespace sphere::fpu {

// Splits the bits into fields and rebuilds them in the wider format, which holds each finite
// double exactly, so no rounding step is needed.
Extended ExtendedFromDouble(uint64_t bits, FloatStatus& status) {
  const bool negative = (bits & kDoubleSignBit) != 0;
  const int32_t exponent = static_cast<int32_t>((bits >> kDoubleFractionBits) & kDoubleMaxBiasedExponent);
  const uint64_t fraction = bits & kDoubleFractionMask;
  constexpr int32_t kRebias = kExponentBias - kDoubleExponentBias;
  if (exponent == kDoubleMaxBiasedExponent) {
    if (fraction == 0) return MakeInfinity(negative);
    if ((fraction & kDoubleQuietBit) == 0) status.flags |= kInvalidFlag;  // signalling: quieted
    // The shift by 11 lines the fraction up below the integer bit, so the NaN's payload survives.
    return MakeExtended(negative, kMaxBiasedExponent,
                        kIntegerBit | ((fraction | kDoubleQuietBit) << kDoubleDroppedBits));
  }
  if (exponent == 0) {
    if (fraction == 0) return MakeExtended(negative, 0, 0);
    status.flags |= kDenormalFlag;
    // A fraction of 1 gives shift 63 and exponent 1 + 15360 - 52 = 15309 (0x3BCD), a normal
    // extended value.
    const int shift = LeadingZeros64(fraction);
    // fraction × 2^-1074 with its top bit moved to bit 63.
    return MakeExtended(negative, static_cast<uint16_t>(1 + kRebias - (shift - kDoubleDroppedBits)),
                        fraction << shift);
  }
  // 1.0 becomes 1023 + 15360 = 16383.
  return MakeExtended(negative, static_cast<uint16_t>(exponent + kRebias),
                      kIntegerBit | (fraction << kDoubleDroppedBits));
}

}  // namespace sphere::fpu
