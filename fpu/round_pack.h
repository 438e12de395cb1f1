// The one place where results are rounded, checked against the format's range and
// given their precision, overflow and underflow flags.
#pragma once

#include <cstdint>

#include "fpu/extended.h"
#include "fpu/float_status.h"
#include "fpu/wide_integer.h"

namespace sphere::fpu {

// The bits below a result's last place, left-aligned in a word, that stand for exactly half of it.
inline constexpr uint64_t kHalfBelow = 0x8000000000000000;

// Whether rounding to nearest, ties to even, takes the kept bits up, given the bits below them.
constexpr bool RoundsUp(uint64_t kept, uint64_t below) {
  return below > kHalfBelow || (below == kHalfBelow && (kept & 1) != 0);
}

// Rounds sign × significand × 2^(exponent - 16383 - 127) to the extended format, to
// nearest, ties to even. The significand's top bit must be set; its low 64 bits are the
// bits below the result's last place, the lowest one a sticky bit for anything further
// down. An exponent below 1 gives a denormal (gradual underflow), one that reaches 0x7FFF
// an infinity. Masked, underflow is raised for a tiny inexact result, tininess being
// judged after rounding; unmasked, for every tiny result. A trapping overflow or underflow
// raises precision only when the result rounded at full precision, as the x87 re-biases
// it for the trap handler, is inexact; the returned value is then never delivered.
Extended RoundPackExtended(bool negative, int32_t exponent, Uint128 significand, FloatStatus& status);

// Rounds sign × significand × 2^(exponent - 1023 - 63) to the double format, returned as
// its 64 bits; the same rules with a 53-bit significand, except that a trapping overflow or
// underflow never raises precision: FST m64 then stores nothing. The significand's top bit
// must be set.
uint64_t RoundPackDouble(bool negative, int32_t exponent, uint64_t significand, FloatStatus& status);

}  // namespace sphere::fpu
