#include "fpu/round_pack.h"

namespace sphere::fpu {
namespace {

constexpr uint64_t kHalf = 0x8000000000000000;

// Whether to-nearest-even rounds the kept bits up, given the bits below them.
constexpr bool RoundsUp(uint64_t kept, uint64_t below) { return below > kHalf || (below == kHalf && (kept & 1) != 0); }

constexpr uint64_t kDoubleSignBit = 0x8000000000000000;
constexpr uint64_t kDoubleInfinity = 0x7FF0000000000000;
constexpr int32_t kDoubleMaxBiasedExponent = 0x7FF;

}  // namespace

Extended RoundPackExtended(bool negative, int32_t exponent, Uint128 significand, FloatStatus& status) {
  if (exponent < 1) {
    // Tiny unless rounding at full precision would carry it up to the smallest normal.
    const bool carries_to_normal =
        exponent == 0 && significand.high == ~uint64_t{0} && RoundsUp(significand.high, significand.low);
    const bool tiny = !carries_to_normal;
    significand = ShiftRightJam128(significand, 1 - exponent);
    uint64_t kept = significand.high;
    if (RoundsUp(kept, significand.low)) ++kept;  // may reach the integer bit: the smallest normal
    if (significand.low != 0) status.flags |= kInexactFlag | (tiny ? kUnderflowFlag : 0);
    return MakeExtended(negative, (kept & kIntegerBit) != 0 ? 1 : 0, kept);
  }
  uint64_t kept = significand.high;
  if (RoundsUp(kept, significand.low)) {
    if (++kept == 0) {
      kept = kIntegerBit;
      ++exponent;
    }
  }
  if (exponent >= kMaxBiasedExponent) {
    status.flags |= kOverflowFlag | kInexactFlag;
    return MakeExtended(negative, kMaxBiasedExponent, kIntegerBit);
  }
  if (significand.low != 0) status.flags |= kInexactFlag;
  return MakeExtended(negative, static_cast<uint16_t>(exponent), kept);
}

uint64_t RoundPackDouble(bool negative, int32_t exponent, uint64_t significand, FloatStatus& status) {
  const uint64_t sign = negative ? kDoubleSignBit : 0;
  constexpr int kDroppedBits = 11;  // 64 significand bits less the double's 53
  if (exponent < 1) {
    const bool carries_to_normal = exponent == 0 && (significand >> kDroppedBits) == (uint64_t{1} << 53) - 1 &&
                                   RoundsUp(significand >> kDroppedBits, significand << (64 - kDroppedBits));
    const bool tiny = !carries_to_normal;
    const int shift = 1 - exponent;
    significand = shift >= 64 ? (significand != 0 ? 1 : 0)
                              : (significand >> shift) | ((significand << (64 - shift)) != 0 ? 1 : 0);
    uint64_t kept = significand >> kDroppedBits;
    const uint64_t below = significand << (64 - kDroppedBits);
    if (RoundsUp(kept, below)) ++kept;  // reaching bit 52 makes it the smallest normal
    if (below != 0) status.flags |= kInexactFlag | (tiny ? kUnderflowFlag : 0);
    return sign | kept;
  }
  uint64_t kept = significand >> kDroppedBits;
  const uint64_t below = significand << (64 - kDroppedBits);
  if (RoundsUp(kept, below)) {
    if (++kept == uint64_t{1} << 53) {
      kept >>= 1;
      ++exponent;
    }
  }
  if (exponent >= kDoubleMaxBiasedExponent) {
    status.flags |= kOverflowFlag | kInexactFlag;
    return sign | kDoubleInfinity;
  }
  if (below != 0) status.flags |= kInexactFlag;
  return sign | (static_cast<uint64_t>(exponent) << 52) | (kept & ((uint64_t{1} << 52) - 1));
}

}  // namespace sphere::fpu
