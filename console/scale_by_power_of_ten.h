// Multiplying or dividing an extended real by a power of ten.
#pragma once

#include <cstdint>

#include "fpu/extended.h"

namespace sphere::console {

// From this decimal exponent's magnitude on, the power tables no longer reach.
inline constexpr int32_t kExponentClamp = 5120;

// x × 10^e through the power tables, each step rounded: +0 for e <= -kExponentClamp, x
// itself for e = 0. An overflow of the extended range traps; for e >= kExponentClamp that
// is every x of at least 1 (the callers' x is zero or at least 1 there), and a zero stays zero.
fpu::Extended ScaleByPowerOfTen(fpu::Extended x, int32_t e);

}  // namespace sphere::console
