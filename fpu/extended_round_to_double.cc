// Rounding to the double format (FST m64).
#include "fpu/extended_ops.h"
#include "fpu/nan_propagation.h"
#include "fpu/operand_class.h"
#include "fpu/round_pack.h"

namespace sphere::fpu {

uint64_t ExtendedRoundToDouble(Extended a, FloatStatus& status) {
  const OperandClass c = ClassOf(a);
  const uint64_t sign = SignOf(a) ? 0x8000000000000000 : 0;
  constexpr uint64_t kDoubleExponentAll = 0x7FF0000000000000;
  if (c == OperandClass::kUnsupported || IsNaNClass(c)) {
    // The NaN's fraction keeps its top 52 bits; the indefinite becomes the double indefinite.
    const Extended nan = PropagateNaN(a, c, status);
    const uint64_t nan_sign = SignOf(nan) ? 0x8000000000000000 : 0;
    return nan_sign | kDoubleExponentAll | ((nan.significand & ~kIntegerBit) >> 11);
  }
  if (c == OperandClass::kInfinity) return sign | kDoubleExponentAll;
  if (c == OperandClass::kZero) return sign;
  // FST does not report a denormal operand.
  const Normalized x = Normalize(a);
  return RoundPackDouble(SignOf(a), x.exponent - kExponentBias + 1023, x.significand, status);
}

}  // namespace sphere::fpu
