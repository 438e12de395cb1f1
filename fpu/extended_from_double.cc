// Exact widening of a double (FLD m64).
#include "fpu/extended_ops.h"
#include "fpu/wide_integer.h"

namespace sphere::fpu {

Extended ExtendedFromDouble(uint64_t bits, FloatStatus& status) {
  const bool negative = (bits >> 63) != 0;
  const int32_t exponent = static_cast<int32_t>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & 0x000FFFFFFFFFFFFF;
  constexpr int32_t kRebias = kExponentBias - 1023;
  if (exponent == 0x7FF) {
    if (fraction == 0) return MakeExtended(negative, kMaxBiasedExponent, kIntegerBit);
    constexpr uint64_t kDoubleQuietBit = 0x0008000000000000;
    if ((fraction & kDoubleQuietBit) == 0) status.flags |= kInvalidFlag;  // signalling: quieted
    return MakeExtended(negative, kMaxBiasedExponent, kIntegerBit | ((fraction | kDoubleQuietBit) << 11));
  }
  if (exponent == 0) {
    if (fraction == 0) return MakeExtended(negative, 0, 0);
    status.flags |= kDenormalFlag;
    const int shift = LeadingZeros64(fraction);
    // fraction × 2^-1074 with its top bit moved to bit 63.
    return MakeExtended(negative, static_cast<uint16_t>(1 + kRebias - (shift - 11)), fraction << shift);
  }
  return MakeExtended(negative, static_cast<uint16_t>(exponent + kRebias), kIntegerBit | (fraction << 11));
}

}  // namespace sphere::fpu
