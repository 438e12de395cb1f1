// Multiplying or dividing an extended real by a power of ten.
#pragma once

#include <cstdint>

#include "fpu/extended.h"

namespace sphere::console {

// From this decimal exponent's magnitude on, scaling makes every finite value infinity
// or zero.
inline constexpr int32_t kExponentClamp = 5120;

// x × 10^e through the power tables, each step rounded: +Inf for e >= kExponentClamp, +0
// for e <= -kExponentClamp, x itself for e = 0. An overflow of the extended range traps.
fpu::Extended ScaleByPowerOfTen(fpu::Extended x, int32_t e);

}  // namespace sphere::console
