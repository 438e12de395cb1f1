#include "fpu/arithmetic.h"

#include <bit>

#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"

namespace sphere::fpu {
namespace {

// The exception code of the highest-priority flag among the trapping ones.
uint32_t ExceptionCodeOf(uint8_t trapping) {
  if (trapping & kInvalidFlag) return kStatusFloatInvalidOperation;
  if (trapping & kDenormalFlag) return kStatusFloatDenormalOperand;
  if (trapping & kZeroDivideFlag) return kStatusFloatDivideByZero;
  if (trapping & kOverflowFlag) return kStatusFloatOverflow;
  if (trapping & kUnderflowFlag) return kStatusFloatUnderflow;
  return kStatusFloatInexactResult;
}

// Records what an operation raised in the unit; throws when any of it is unmasked.
// Always inlined, so that the operations' own return addresses are the ones reported.
[[gnu::always_inline]] inline void Deliver(FloatStatus status, const void* address) {
  FloatingPointUnit& unit = ThisThreadUnit();
  unit.status_flags |= status.flags;
  const uint8_t trapping = status.flags & ~unit.control_word & 0x3F;
  if (trapping != 0) throw FloatingPointFault{ExceptionCodeOf(trapping), address};
}

}  // namespace

[[gnu::noinline]] Extended Add(Extended a, Extended b) {
  FloatStatus status;
  const Extended result = ExtendedAdd(a, b, status);
  Deliver(status, __builtin_return_address(0));
  return result;
}

[[gnu::noinline]] Extended Subtract(Extended a, Extended b) {
  FloatStatus status;
  const Extended result = ExtendedSub(a, b, status);
  Deliver(status, __builtin_return_address(0));
  return result;
}

[[gnu::noinline]] Extended Multiply(Extended a, Extended b) {
  FloatStatus status;
  const Extended result = ExtendedMul(a, b, status);
  Deliver(status, __builtin_return_address(0));
  return result;
}

[[gnu::noinline]] Extended Divide(Extended a, Extended b) {
  FloatStatus status;
  const Extended result = ExtendedDiv(a, b, status);
  Deliver(status, __builtin_return_address(0));
  return result;
}

Extended Negate(Extended a) { return ExtendedNegate(a); }

[[gnu::noinline]] Ordering Compare(Extended a, Extended b) {
  FloatStatus status;
  const Ordering result = ExtendedCompare(a, b, status);
  Deliver(status, __builtin_return_address(0));
  return result;
}

[[gnu::noinline]] Extended Widen(double d) {
  FloatStatus status;
  const Extended result = ExtendedFromDouble(d, status);
  Deliver(status, __builtin_return_address(0));
  return result;
}

Extended FromInteger(int64_t n) { return ExtendedFromInt64(n); }

[[gnu::noinline]] double RoundToDouble(Extended a) {
  FloatStatus status;
  const uint64_t bits = ExtendedToDoubleBits(a, status);
  Deliver(status, __builtin_return_address(0));
  return std::bit_cast<double>(bits);
}

[[gnu::noinline]] Extended RoundToInteger(Extended a) {
  FloatStatus status;
  const Extended result = ExtendedRoundToInt(a, status);
  Deliver(status, __builtin_return_address(0));
  return result;
}

uint64_t ToUint64(Extended a) { return ExtendedIntegralToUint64(a); }

}  // namespace sphere::fpu
