// Rounding to an integral value, to nearest, ties to even (FRNDINT).
#include "fpu/extended_ops.h"
#include "fpu/nan_propagation.h"
#include "fpu/operand_class.h"
#include "fpu/round_pack.h"
#include "fpu/wide_integer.h"

namespace sphere::fpu {

Extended ExtendedRoundToInteger(Extended a, FloatStatus& status) {
  const OperandClass c = ClassOf(a);
  if (c == OperandClass::kUnsupported || IsNaNClass(c)) return PropagateNaN(a, c, status);
  if (c == OperandClass::kInfinity || c == OperandClass::kZero) return a;
  if (c == OperandClass::kDenormal) status.flags |= kDenormalFlag;
  const bool negative = SignOf(a);
  const Normalized x = Normalize(a);
  const int32_t unbiased = x.exponent - kExponentBias;
  if (unbiased >= 63) return a;  // no fraction bits
  if (unbiased < -1) {           // below one half: rounds to a zero of the same sign
    status.flags |= kInexactFlag;
    return MakeExtended(negative, 0, 0);
  }
  const int fraction_bits = 63 - unbiased;  // 1 to 64
  uint64_t integer = fraction_bits == 64 ? 0 : x.significand >> fraction_bits;
  const uint64_t fraction = x.significand << (64 - fraction_bits);  // left-aligned
  if (RoundsUp(integer, fraction)) ++integer;
  if (fraction != 0) status.flags |= kInexactFlag;
  const Extended magnitude = ExtendedFromUint64(integer);  // a zero keeps the sign too
  return negative ? ExtendedNegate(magnitude) : magnitude;
}

}  // namespace sphere::fpu
