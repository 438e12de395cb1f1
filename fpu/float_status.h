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

// Sticky exception flags that the pure operations raise; never a global.
struct FloatStatus {
  uint8_t flags = 0;
};

}  // namespace sphere::fpu
