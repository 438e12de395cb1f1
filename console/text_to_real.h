// Converting a number token to an extended real.
#pragma once

#include <cstdint>

#include "fpu/extended.h"

namespace sphere::console {

// The value of a token and where its syntax failed.
struct TextToRealResult {
  fpu::Extended value;     // the number, or on failure the digits read so far as an integer
  int32_t error_position;  // 0 on success, else the 1-based position of the first bad
                           // character, or length + 1 when a character is missing at the end
};

// Parses [sign] digits [. digits] [(E|e) [sign] digits] from the token's bytes, each
// digit step and the one final scaling rounded in extended arithmetic. Bytes 0x21 to
// 0x7E stand for their ASCII characters, and every byte of 0x80 or above for a
// character outside the syntax, as the ANSI-decoded token would. An overflow of the
// extended range traps.
TextToRealResult TextToReal(const uint8_t* text, int32_t length);

}  // namespace sphere::console
