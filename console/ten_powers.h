// The powers of ten that scale a real by a decimal exponent.
#pragma once

#include "fpu/extended.h"

namespace sphere::console {

// 10^k for k = 0 to 31, indexed by k; entries up to 10^27 are exact.
extern const fpu::Extended TenPowersLow[32];
// 10^(32·k) for k = 1 to 15, at index k - 1.
extern const fpu::Extended TenPowersMid[15];
// 10^(512·k) for k = 1 to 9, at index k - 1.
extern const fpu::Extended TenPowersHigh[9];

}  // namespace sphere::console
