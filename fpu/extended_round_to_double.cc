// Rounding to the double format (FST m64).
#include "fpu/double_format.h"
#include "fpu/extended_ops.h"
#include "fpu/nan_propagation.h"
#include "fpu/operand_class.h"
#include "fpu/round_pack.h"

namespace sphere::fpu {

uint64_t ExtendedRoundToDouble(Extended a, FloatStatus& status) {
  const OperandClass c = ClassOf(a);
  const uint64_t sign = SignOf(a) ? kDoubleSignBit : 0;
  if (c == OperandClass::kUnsupported || IsNaNClass(c)) {
    // The NaN's fraction keeps its top 52 bits; the indefinite becomes the double indefinite.
    const Extended nan = PropagateNaN(a, c, status);
    const uint64_t nan_sign = SignOf(nan) ? kDoubleSignBit : 0;
    return nan_sign | kDoubleInfinity | ((nan.significand & ~kIntegerBit) >> kDoubleDroppedBits);
  }
  if (c == OperandClass::kInfinity) return sign | kDoubleInfinity;
  if (c == OperandClass::kZero) return sign;
  // FST does not report a denormal operand.
  const Normalized x = Normalize(a);
  return RoundPackDouble(SignOf(a), x.exponent - kExponentBias + kDoubleExponentBias, x.significand, status);
}

}  // namespace sphere::fpu
