// The integer held by an integral extended value.
#include "fpu/extended_ops.h"

namespace sphere::fpu {

// Outside its contract (a fraction, a sign, 2^64 or more, not finite) the result is the
// integer part of the magnitude modulo 2^64: defined, though meaningless to callers.
uint64_t ExtendedIntegralToUint64(Extended a) {
  const int32_t exponent = BiasedExponentOf(a) == 0 ? 1 : BiasedExponentOf(a);
  const int32_t shift = kExponentBias + 63 - exponent;  // right shift that leaves the integer
  if (shift >= 64 || shift <= -64) return 0;
  return shift >= 0 ? a.significand >> shift : a.significand << -shift;
}

}  // namespace sphere::fpu
