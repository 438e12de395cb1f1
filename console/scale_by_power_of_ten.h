// Multiplying or dividing an extended real by a power of ten.
#pragma once

#include <cstdint>

#include "fpu/extended.h"

namespace sphere::console {

// x × 10^e through the power tables, each step rounded: +Inf for e >= 5120, +0 for
// e <= -5120, x itself for e = 0. An overflow of the extended range traps.
fpu::Extended ScaleByPowerOfTen(fpu::Extended x, int32_t e);

}  // namespace sphere::console
