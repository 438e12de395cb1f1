// The thread's floating-point unit: its control word and sticky status flags.
#pragma once

#include <cstdint>

namespace sphere::fpu {

// The control word the system runs under: invalid, zero divide and overflow trap;
// denormal, underflow and inexact are masked; 64-bit precision; round to nearest.
inline constexpr uint16_t kSystemControlWord = 0x1332;

// The state the x87 keeps per thread.
struct FloatingPointUnit {
  uint16_t control_word = kSystemControlWord;
  uint8_t status_flags = 0;  // ExceptionFlag bits raised since the last set-up
};

// The calling thread's unit; constant-initialized, so that reaching it is one access
// and no call.
inline FloatingPointUnit& ThisThreadUnit() {
  constinit thread_local FloatingPointUnit unit;
  return unit;
}

// The floating-point set-up: clears the status flags and loads kSystemControlWord.
void FloatingPointSetUp();

}  // namespace sphere::fpu
