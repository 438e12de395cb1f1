// Bringing a magnitude into [1, 16) by a power of ten.
#pragma once

#include <cstdint>

#include "fpu/extended.h"

namespace sphere::console {

// A scaled magnitude and its decimal exponent: the magnitude given is about
// magnitude × 10^decimal_exponent.
struct ScaledMagnitude {
  fpu::Extended magnitude;   // 0, or in [1, 16)
  int32_t decimal_exponent;  // the power of ten taken out
};

// Scales a finite magnitude (sign bit clear) into [1, 16), estimating each power of
// ten from the binary exponent with log10(2) ≈ 19728/65536 until the estimate is 0.
ScaledMagnitude ExtractDecimalExponent(fpu::Extended magnitude);

}  // namespace sphere::console
