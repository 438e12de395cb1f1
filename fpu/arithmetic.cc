#include "fpu/arithmetic.h"

#include <bit>
#include <initializer_list>

#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"

namespace sphere::fpu {
namespace {

// The flag that traps when several are unmasked at once, in the x87's order of priority.
ExceptionFlag TrappedFlag(uint8_t trapping) {
  for (ExceptionFlag flag : {kInvalidFlag, kDenormalFlag, kZeroDivideFlag, kOverflowFlag, kUnderflowFlag}) {
    if (trapping & flag) return flag;
  }
  return kInexactFlag;
}

// Records what an operation raised in the unit; throws when any of it is unmasked.
// Always inlined, so that the operations' own return addresses are the ones reported.
[[gnu::always_inline]] inline void Deliver(FloatingPointUnit& unit, FloatStatus status, const void* address) {
  const uint8_t trapping = status.flags & status.unmasked;
  if (trapping == 0) {
    unit.status_flags |= status.flags;
    return;
  }
  // A denormal operand that traps stops the operation before it computes: only the
  // operands' checks raise their flags. (RoundToDouble's copy never comes here: FST
  // reports no denormal operand.)
  if ((trapping & kDenormalFlag) != 0) status.flags &= kInvalidFlag | kDenormalFlag;
  unit.status_flags |= status.flags;
  throw FloatingPointFault{TrappedFlag(trapping), address};
}

// Runs a pure operation under the unit's masks and delivers what it raised.
template <class Operation, class... Operands>
[[gnu::always_inline]] inline auto Run(Operation operation, const void* address, Operands... operands) {
  FloatingPointUnit& unit = ThisThreadUnit();
  FloatStatus status{.unmasked = static_cast<uint8_t>(~unit.control_word & kExceptionFlags)};
  const auto result = operation(operands..., status);
  Deliver(unit, status, address);
  return result;
}

}  // namespace

[[gnu::noinline]] Extended Add(Extended a, Extended b) {
  return Run(ExtendedAdd, __builtin_return_address(0), a, b);
}

[[gnu::noinline]] Extended Subtract(Extended a, Extended b) {
  return Run(ExtendedSubtract, __builtin_return_address(0), a, b);
}

[[gnu::noinline]] Extended Multiply(Extended a, Extended b) {
  return Run(ExtendedMultiply, __builtin_return_address(0), a, b);
}

[[gnu::noinline]] Extended Divide(Extended a, Extended b) {
  return Run(ExtendedDivide, __builtin_return_address(0), a, b);
}

Extended Negate(Extended a) { return ExtendedNegate(a); }

[[gnu::noinline]] Ordering Compare(Extended a, Extended b) {
  return Run(ExtendedCompare, __builtin_return_address(0), a, b);
}

[[gnu::noinline]] Extended FromDoubleBits(uint64_t bits) {
  return Run(ExtendedFromDouble, __builtin_return_address(0), bits);
}

Extended FromInt64(int64_t n) { return ExtendedFromInt64(n); }

Extended FromUint64(uint64_t n) { return ExtendedFromUint64(n); }

[[gnu::noinline]] double RoundToDouble(Extended a) {
  return std::bit_cast<double>(Run(ExtendedRoundToDouble, __builtin_return_address(0), a));
}

[[gnu::noinline]] Extended RoundToInteger(Extended a) {
  return Run(ExtendedRoundToInteger, __builtin_return_address(0), a);
}

uint64_t IntegralToUint64(Extended a) { return ExtendedIntegralToUint64(a); }

}  // namespace sphere::fpu
