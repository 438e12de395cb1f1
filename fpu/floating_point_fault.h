// The fault that an unmasked floating-point exception raises.
#pragma once

#include <cstdint>

namespace sphere::fpu {

// Windows exception codes of the floating-point kinds.
inline constexpr uint32_t kStatusFloatDenormalOperand = 0xC000008D;
inline constexpr uint32_t kStatusFloatDivideByZero = 0xC000008E;
inline constexpr uint32_t kStatusFloatInexactResult = 0xC000008F;
inline constexpr uint32_t kStatusFloatInvalidOperation = 0xC0000090;
inline constexpr uint32_t kStatusFloatOverflow = 0xC0000091;
inline constexpr uint32_t kStatusFloatUnderflow = 0xC0000093;

// Thrown in place of a result: the exception code of its kind and the code address of
// the operation that trapped. Deliberately not a std::exception, so that nothing but the
// top-level handler mistakes it for an ordinary error.
struct FloatingPointFault {
  uint32_t exception_code;
  const void* address;
};

}  // namespace sphere::fpu
