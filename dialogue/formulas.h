// The sphere formulas: volume and surface area, fixed to the bit.
#pragma once

#include "fpu/extended.h"

namespace sphere::dialogue {

// 4π/3 as the program has it: (4/3 rounded) × (π rounded), rounded; one unit in the last
// place above the extended real nearest to 4π/3.
inline constexpr fpu::Extended kVolumeConstant = fpu::MakeExtended(false, 0x4001, 0x860A91C16B9B2C24);
// 4π: exactly 4 times π rounded to extended.
inline constexpr fpu::Extended kSurfaceConstant = fpu::MakeExtended(false, 0x4002, 0xC90FDAA22168C235);

// The volume ((r × r) × r) × kVolumeConstant, each step rounded to extended, the result
// to a double; a volume beyond the double range traps as an overflow.
double Objem(double r);

// The surface area (r × r) × kSurfaceConstant, rounded likewise.
double Povrch(double r);

}  // namespace sphere::dialogue
