// Negation (FCHS).
#include "fpu/extended_ops.h"

namespace sphere::fpu {

Extended ExtendedNegate(Extended a) { return Extended{a.significand, static_cast<uint16_t>(a.sign_exponent ^ 0x8000)}; }

}  // namespace sphere::fpu
