// The x87's rules for invalid operands and NaN results, in one place.
#pragma once

#include "fpu/extended.h"
#include "fpu/float_status.h"
#include "fpu/operand_class.h"

namespace sphere::fpu {

// The "real indefinite": the quiet NaN every invalid operation delivers.
inline constexpr Extended kRealIndefinite = MakeExtended(true, kMaxBiasedExponent, kIntegerBit | kQuietBit);

// The result of a two-operand operation when either operand is unsupported or a NaN
// (the caller has checked): invalid and the indefinite for an unsupported operand;
// otherwise the NaN with the larger significand, quieted (the positive one on a tie),
// with invalid raised when either is signalling.
Extended PropagateNaN(Extended a, OperandClass class_a, Extended b, OperandClass class_b, FloatStatus& status);

// The result of a one-operand operation on an unsupported operand or a NaN: invalid and
// the indefinite for an unsupported operand; a NaN quieted, invalid if it was signalling.
Extended PropagateNaN(Extended a, OperandClass class_a, FloatStatus& status);

// The invalid-operation result: raises invalid and returns the indefinite.
Extended InvalidResult(FloatStatus& status);

}  // namespace sphere::fpu
