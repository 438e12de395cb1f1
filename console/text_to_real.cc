#include "console/text_to_real.h"

#include "console/scale_by_power_of_ten.h"
#include "console/ten_powers.h"
#include "fpu/arithmetic.h"

namespace sphere::console {

namespace {

// Every integer of up to this many decimal digits is below 2^64.
constexpr int32_t kExactDigits = 19;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

TextToRealResult TextToReal(const uint8_t* text, int32_t length) {
  // Up to 19 digits the accumulator stays below 10^19 < 2^64, where both extended
  // operations of a digit step are exact and raise nothing; so those digits are
  // gathered as an integer, and from the 20th on every step is an extended operation.
  uint64_t integer = 0;
  int32_t digits = 0;
  fpu::Extended accumulator = fpu::MakeExtended(false, 0, 0);
  auto take_digit = [&](uint8_t c) {
    const uint32_t digit = c - '0';
    if (digits < kExactDigits) {
      integer = integer * 10 + digit;
      if (++digits == kExactDigits) accumulator = fpu::FromUint64(integer);
      return;
    }
    accumulator = fpu::Add(fpu::Multiply(accumulator, TenPowersLow[1]), fpu::FromInt64(digit));
  };
  auto value_so_far = [&] { return digits < kExactDigits ? fpu::FromUint64(integer) : accumulator; };
  auto fail = [&](int32_t at) { return TextToRealResult{value_so_far(), at + 1}; };

  int64_t fraction_count = 0;
  int64_t explicit_exponent = 0;
  int32_t i = 0;

  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == length) return fail(i);

  while (i < length && IsDigit(text[i])) take_digit(text[i++]);
  if (i < length && text[i] == '.') {
    ++i;
    while (i < length && IsDigit(text[i])) {
      take_digit(text[i++]);
      ++fraction_count;
    }
  }
  if (i < length && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    if (i == length || !IsDigit(text[i])) return fail(i);
    // Any magnitude from 5120 + length on gives the same result after the fraction
    // count is taken off, so the exponent is capped there instead of wrapping.
    const int64_t cap = kExponentClamp + length;
    while (i < length && IsDigit(text[i])) {
      explicit_exponent = explicit_exponent * 10 + (text[i++] - '0');
      if (explicit_exponent > cap) explicit_exponent = cap;
    }
    if (exponent_negative) explicit_exponent = -explicit_exponent;
  }
  if (i < length) return fail(i);

  // Fraction digits and explicit exponent are applied together, in one scaling.
  int64_t decimal_exponent = explicit_exponent - fraction_count;
  if (decimal_exponent > kExponentClamp) decimal_exponent = kExponentClamp;
  if (decimal_exponent < -kExponentClamp) decimal_exponent = -kExponentClamp;
  fpu::Extended value = ScaleByPowerOfTen(value_so_far(), static_cast<int32_t>(decimal_exponent));
  if (negative) value = fpu::Negate(value);
  return TextToRealResult{value, 0};
}

}  // namespace sphere::console
