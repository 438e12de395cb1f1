// Addition and subtraction (FADD, FSUB) over shared magnitude arithmetic.
#include <utility>

#include "fpu/extended_ops.h"
#include "fpu/nan_propagation.h"
#include "fpu/operand_class.h"
#include "fpu/round_pack.h"
#include "fpu/wide_integer.h"

namespace sphere::fpu {
namespace {

// Number of leading zero bits of a non-zero 128-bit value.
int LeadingZeros128(Uint128 a) { return a.high != 0 ? LeadingZeros64(a.high) : 64 + LeadingZeros64(a.low); }

// a + (b with its sign flipped when subtract is set). A NaN keeps its own sign either way.
Extended AddSigned(Extended a, Extended b, bool subtract, FloatStatus& status) {
  const OperandClass class_a = ClassOf(a), class_b = ClassOf(b);
  if (class_a == OperandClass::kUnsupported || class_b == OperandClass::kUnsupported || IsNaNClass(class_a) ||
      IsNaNClass(class_b)) {
    return PropagateNaN(a, class_a, b, class_b, status);
  }
  bool sign_a = SignOf(a);
  bool sign_b = SignOf(b) != subtract;
  if (class_a == OperandClass::kDenormal || class_b == OperandClass::kDenormal) status.flags |= kDenormalFlag;
  if (class_a == OperandClass::kInfinity) {
    if (class_b == OperandClass::kInfinity && sign_a != sign_b) return InvalidResult(status);
    return MakeInfinity(sign_a);
  }
  if (class_b == OperandClass::kInfinity) return MakeInfinity(sign_b);
  if (class_a == OperandClass::kZero && class_b == OperandClass::kZero) {
    return MakeExtended(sign_a && sign_b, 0, 0);  // opposite zeros sum to +0 when rounding to nearest
  }
  // A zero addend still goes through rounding, which turns a pseudo-denormal into its normal form.
  if (class_b == OperandClass::kZero) {
    const Normalized x = Normalize(a);
    return RoundPackExtended(sign_a, x.exponent, Uint128{x.significand, 0}, status);
  }
  if (class_a == OperandClass::kZero) {
    const Normalized y = Normalize(b);
    return RoundPackExtended(sign_b, y.exponent, Uint128{y.significand, 0}, status);
  }

  Normalized x = Normalize(a), y = Normalize(b);
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
    std::swap(x, y);
    std::swap(sign_a, sign_b);
  }
  // Now |x| >= |y|; y is aligned to x with 64 guard bits and a sticky bit.
  const Uint128 larger{x.significand, 0};
  const Uint128 smaller = ShiftRightJam128(Uint128{y.significand, 0}, x.exponent - y.exponent);
  int32_t exponent = x.exponent;
  if (sign_a == sign_b) {
    Uint128 sum = Add128(larger, smaller);
    if (Less128(sum, larger)) {  // carried out of the top bit
      sum = ShiftRightJam128(sum, 1);
      sum.high |= kIntegerBit;
      ++exponent;
    }
    return RoundPackExtended(sign_a, exponent, sum, status);
  }
  Uint128 difference = Subtract128(larger, smaller);
  if (difference == Uint128{}) return MakeExtended(false, 0, 0);  // exact cancellation gives +0
  const int shift = LeadingZeros128(difference);
  difference = ShiftLeft128(difference, shift);
  return RoundPackExtended(sign_a, exponent - shift, difference, status);
}

}  // namespace

Extended ExtendedAdd(Extended a, Extended b, FloatStatus& status) { return AddSigned(a, b, false, status); }

Extended ExtendedSubtract(Extended a, Extended b, FloatStatus& status) { return AddSigned(a, b, true, status); }

}  // namespace sphere::fpu
