// Exception flags as plain data: what an operation raised.
#pragma once

#include <cstdint>

namespace sphere::fpu {

// The six x87 exception bits; the same bit positions serve as flags in the status
// word and as masks in the control word.
enum ExceptionFlag : uint8_t {
  kInvalidFlag = 0x01,
  kDenormalFlag = 0x02,
  kZeroDivideFlag = 0x04,
  kOverflowFlag = 0x08,
  kUnderflowFlag = 0x10,
  kInexactFlag = 0x20,
};

// All six exception bits: the control word's mask field.
inline constexpr uint8_t kExceptionFlags = 0x3F;

// What a pure operation raised, and the exceptions it runs unmasked; never a global.
struct FloatStatus {
  uint8_t flags = 0;  // sticky ExceptionFlag bits
  // ExceptionFlag bits clear in the control word (none: the x87's masked responses). An
  // overflow or underflow among them traps, and the x87 then reports it differently.
  uint8_t unmasked = 0;
};

}  // namespace sphere::fpu
