// Bringing a magnitude into [1, 16) by a power of ten.
#pragma once

#include <cstdint>

#include "fpu/extended.h"

namespace sphere::console {

// A scaled magnitude and its decimal exponent: the magnitude given is about m × 10^k.
struct ScaledMagnitude {
  fpu::Extended m;  // 0, or in [1, 16)
  int32_t k;        // the decimal exponent
};

// Scales a finite magnitude (sign bit clear) into [1, 16), estimating each power of
// ten from the binary exponent with log10(2) ≈ 19728/65536 until the estimate is 0.
ScaledMagnitude ExtractDecimalExponent(fpu::Extended m);

}  // namespace sphere::console
