/*
 * Chooses the result when an operand is unsupported or a NaN. Unsupported operands are tested
 * first, so they win over a NaN beside them. A signalling NaN raises invalid even when the other
 * operand's NaN is returned.
 */
#include "fpu/nan_propagation.h"

namespace sphere::fpu {

Extended InvalidResult(FloatStatus& status) {
  status.flags |= kInvalidFlag;
  return kRealIndefinite;
}

Extended PropagateNaN(Extended a, OperandClass class_a, FloatStatus& status) {
  if (class_a == OperandClass::kUnsupported) return InvalidResult(status);
  if (class_a == OperandClass::kSignalingNaN) status.flags |= kInvalidFlag;
  return Extended{a.significand | kQuietBit, a.sign_exponent};
}

Extended PropagateNaN(Extended a, OperandClass class_a, Extended b, OperandClass class_b, FloatStatus& status) {
  if (class_a == OperandClass::kUnsupported || class_b == OperandClass::kUnsupported) return InvalidResult(status);
  if (class_a == OperandClass::kSignalingNaN || class_b == OperandClass::kSignalingNaN) status.flags |= kInvalidFlag;
  if (!IsNaNClass(class_b)) return Extended{a.significand | kQuietBit, a.sign_exponent};
  if (!IsNaNClass(class_a)) return Extended{b.significand | kQuietBit, b.sign_exponent};
  // Two NaNs: the raw significands decide, so a quiet NaN beats a signalling one.
  Extended winner = a;
  // Must compare before quieting: 0xC000000000000000 beats 0xA000000000000001, although the latter
  // quieted, 0xE000000000000001, would be larger.
  if (b.significand > a.significand || (b.significand == a.significand && !SignOf(b))) winner = b;
  return Extended{winner.significand | kQuietBit, winner.sign_exponent};
}

}  // namespace sphere::fpu
