// Multiplying or dividing an extended real by a power of ten.
#pragma once

#include <cstdint>

#include "fpu/extended.h"

namespace sphere::console {

// x × 10^e through the power tables, each step rounded: +0 for e <= -5120, x itself
// for e = 0. An overflow of the extended range traps; for e >= 5120 that is every x of
// at least 1 (the callers' x is zero or at least 1 there), and a zero stays zero.
fpu::Extended ScaleByPowerOfTen(fpu::Extended x, int32_t e);

}  // namespace sphere::console
