// Negation (FCHS).
#include "fpu/extended_ops.h"

namespace sphere::fpu {

// XOR touches only bit 15, so NaNs keep their payload.
Extended ExtendedNegate(Extended a) {
  return Extended{a.significand, static_cast<uint16_t>(a.sign_exponent ^ kSignBit)};
}

}  // namespace sphere::fpu
