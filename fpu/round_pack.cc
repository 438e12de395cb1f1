#include "fpu/round_pack.h"

#include "fpu/double_format.h"

namespace sphere::fpu {

Extended RoundPackExtended(bool negative, int32_t exponent, Uint128 significand, FloatStatus& status) {
  if (exponent < 1) {
    // Tiny unless rounding at full precision would carry it up to the smallest normal.
    const bool carries_to_normal =
        exponent == 0 && significand.high == ~uint64_t{0} && RoundsUp(significand.high, significand.low);
    const bool tiny = !carries_to_normal;
    if (tiny && (status.unmasked & kUnderflowFlag) != 0) {  // traps: no result is delivered
      // Inexactness is read from the unshifted low half, so bits that only denormalizing would
      // lose do not count.
      status.flags |= kUnderflowFlag | (significand.low != 0 ? kInexactFlag : 0);
      return MakeExtended(negative, 0, 0);
    }
    // Exponent 0 shifts by one place, since a denormal is scaled as if its exponent were 1.
    significand = ShiftRightJam128(significand, 1 - exponent);
    uint64_t kept = significand.high;
    if (RoundsUp(kept, significand.low)) ++kept;  // may reach the integer bit: the smallest normal
    if (significand.low != 0) status.flags |= kInexactFlag | (tiny ? kUnderflowFlag : 0);
    return MakeExtended(negative, (kept & kIntegerBit) != 0 ? 1 : 0, kept);
  }
  uint64_t kept = significand.high;
  if (RoundsUp(kept, significand.low)) {
    // All ones plus one wraps to zero; the value is then the integer bit alone, one exponent
    // higher.
    if (++kept == 0) {
      kept = kIntegerBit;
      ++exponent;
    }
  }
  if (exponent >= kMaxBiasedExponent) {
    const bool traps = (status.unmasked & kOverflowFlag) != 0;
    // Masked, infinity replaces a finite value, so the result is inexact even when no low bits
    // were lost.
    status.flags |= kOverflowFlag | (!traps || significand.low != 0 ? kInexactFlag : 0);
    return MakeInfinity(negative);
  }
  if (significand.low != 0) status.flags |= kInexactFlag;
  return MakeExtended(negative, static_cast<uint16_t>(exponent), kept);
}

uint64_t RoundPackDouble(bool negative, int32_t exponent, uint64_t significand, FloatStatus& status) {
  const uint64_t sign = negative ? kDoubleSignBit : 0;
  constexpr uint64_t kSignificandCarry = uint64_t{2} << kDoubleFractionBits;  // 2^53: a carry out of 53 bits
  if (exponent < 1) {
    const bool carries_to_normal =
        exponent == 0 && (significand >> kDoubleDroppedBits) == kSignificandCarry - 1 &&
        RoundsUp(significand >> kDoubleDroppedBits, significand << (64 - kDoubleDroppedBits));
    const bool tiny = !carries_to_normal;
    if (tiny && (status.unmasked & kUnderflowFlag) != 0) {  // traps: nothing is stored
      status.flags |= kUnderflowFlag;
      return sign;
    }
    const int shift = 1 - exponent;
    // Shifted out whole, the significand (its top bit set) leaves the sticky bit alone.
    significand = shift >= 64 ? 1 : (significand >> shift) | ((significand << (64 - shift)) != 0 ? 1 : 0);
    uint64_t kept = significand >> kDoubleDroppedBits;
    const uint64_t below = significand << (64 - kDoubleDroppedBits);
    if (RoundsUp(kept, below)) ++kept;  // reaching the exponent field makes it the smallest normal
    if (below != 0) status.flags |= kInexactFlag | (tiny ? kUnderflowFlag : 0);
    return sign | kept;
  }
  uint64_t kept = significand >> kDoubleDroppedBits;
  const uint64_t below = significand << (64 - kDoubleDroppedBits);
  if (RoundsUp(kept, below)) {
    if (++kept == kSignificandCarry) {
      kept >>= 1;
      ++exponent;
    }
  }
  if (exponent >= kDoubleMaxBiasedExponent) {
    status.flags |= kOverflowFlag | ((status.unmasked & kOverflowFlag) == 0 ? kInexactFlag : 0);
    return sign | kDoubleInfinity;
  }
  if (below != 0) status.flags |= kInexactFlag;
  return sign | (static_cast<uint64_t>(exponent) << kDoubleFractionBits) | (kept & kDoubleFractionMask);
}

}  // namespace sphere::fpu
