// Turning a scaled magnitude into rounded decimal digits.
#pragma once

#include <cstdint>

#include "fpu/extended.h"

namespace sphere::console {

// The most digits ever asked for: D0, 37 integer digits' worth and 216 decimals.
inline constexpr int32_t kMaxDigitIndex = 252;

// Decimal digits D0 to D252 as ASCII '0' to '9'; D0 is '0' or '1', and Dj stands for
// the place 10^(1 - j) of the scaled magnitude.
struct DigitString {
  uint8_t digits[kMaxDigitIndex + 1];
};

// D0 to D18 of a scaled magnitude (0 <= scaled < 16): scaled × 10^17 rounded to
// extended, then to an integer; D0 is 1 when that integer reaches 10^18.
DigitString GenerateDigits(fpu::Extended scaled);

// Rounds the digits to D0..Dn, half up on the single digit D(n + 1), carrying as far
// as D0, when n < 18; for n >= 18 fills D19..Dn (n <= 252) with zeros.
void RoundDigits(DigitString& digits, int32_t n);

// GenerateDigits then RoundDigits: the digit string D0 to Dn of scaled.
DigitString MakeDigitString(fpu::Extended scaled, int32_t n);

}  // namespace sphere::console
