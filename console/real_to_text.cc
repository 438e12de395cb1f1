#include "console/real_to_text.h"

#include <cstring>

#include "console/extract_decimal_exponent.h"
#include "console/make_digit_string.h"
#include "console/ten_powers.h"
#include "fpu/arithmetic.h"

namespace sphere::console {

namespace {

// Keeps the longest fixed text (sign, 37 integer digits, point, decimals) within 255.
constexpr int32_t kMaxDecimals = 216;
// From 10^36 (2^120 and up) a magnitude is written in exponent notation.
constexpr int32_t kMaxFixedExponent = 35;
// The digit string holds the most digits a fixed text asks for, and no more.
static_assert(kMaxFixedExponent + 1 + kMaxDecimals == kMaxDigitIndex);
// Exponent notation: the field width minus this many characters are significant digits.
constexpr int32_t kExponentOverhead = 8;
constexpr int32_t kMinSignificant = 2;
constexpr int32_t kMaxSignificant = 18;

// Appends bytes to a body under construction.
struct Body {
  // Put does not check for room; the limits on decimals and on the fixed exponent keep a body
  // within the 255 bytes.
  uint8_t* out;
  int32_t length = 0;
  void Put(uint8_t c) { out[length++] = c; }
  void Put(const uint8_t* from, int32_t count) {
    std::memcpy(out + length, from, static_cast<size_t>(count));
    length += count;
  }
  void Put(const char* literal) { Put(reinterpret_cast<const uint8_t*>(literal), static_cast<int32_t>(std::strlen(literal))); }
};

void PutFixed(Body& body, bool negative, ScaledMagnitude scaled, int32_t decimals) {
  // For 33.51 with 2 decimals the exponent is 1 and n is 4, so the digits are 03351 and two of
  // them go before the point. For 99.996 rounding carries into D0 and gives 10000: first is 0,
  // integer_digits becomes 3, and the text is 100.00.
  const int32_t n = scaled.decimal_exponent + 1 + decimals;
  const DigitString digits = MakeDigitString(scaled.magnitude, n);
  const int32_t first = digits.digits[0] == '1' ? 0 : 1;
  const int32_t integer_digits = n + 1 - first - decimals;
  if (negative) body.Put('-');
  body.Put(digits.digits + first, integer_digits);
  if (decimals > 0) {
    body.Put('.');
    body.Put(digits.digits + first + integer_digits, decimals);
  }
}

void PutExponent(Body& body, bool negative, ScaledMagnitude scaled, int32_t width) {
  // Compared before subtracting, so that the most negative widths do not wrap around.
  int32_t significant = kMinSignificant;
  if (width > kMaxSignificant + kExponentOverhead) {
    significant = kMaxSignificant;
  } else if (width > kMinSignificant + kExponentOverhead) {
    // The 8 other characters are the sign, the point, the E, the exponent's sign and its four
    // digits, so the body fills the width exactly.
    significant = width - kExponentOverhead;
  }

  DigitString digits = GenerateDigits(scaled.magnitude);
  // With a lead digit of 1 the string already carries one significant digit more.
  RoundDigits(digits, digits.digits[0] == '1' ? significant - 1 : significant);
  // Tested again because rounding may have carried into D0: 9.9996 to 3 digits turns into 1000 and
  // is written as 1.00E+0001.
  const int32_t first = digits.digits[0] == '1' ? 0 : 1;
  const int32_t exponent = first == 0 ? scaled.decimal_exponent + 1 : scaled.decimal_exponent;

  body.Put(negative ? '-' : ' ');
  body.Put(digits.digits[first]);
  body.Put('.');
  body.Put(digits.digits + first + 1, significant - 1);
  body.Put('E');
  body.Put(exponent < 0 ? '-' : '+');
  int32_t magnitude = exponent < 0 ? -exponent : exponent;  // at most 4951
  for (int32_t place = 1000; place >= 1; place /= 10) {
    body.Put(static_cast<uint8_t>('0' + magnitude / place));
    magnitude %= place;
  }
}

}  // namespace

RealText RealToText(fpu::Extended value, int32_t width, int32_t decimals) {
  RealText result;
  Body body{result.text};
  if (width > kMaxFieldText) width = kMaxFieldText;
  const bool negative = fpu::SignOf(value);

  if (fpu::BiasedExponentOf(value) == fpu::kMaxBiasedExponent) {
    if (value.significand == fpu::kIntegerBit) {
      body.Put(negative ? "-Inf" : "+Inf");
    } else {
      body.Put("Nan");
    }
  } else {
    const fpu::Extended magnitude = fpu::AbsoluteOf(value);
    if (decimals < 0) {
      const ScaledMagnitude scaled = ExtractDecimalExponent(magnitude);
      PutExponent(body, negative, scaled, width);
    } else {
      // Keeps n in PutFixed at or below 35 + 1 + 216 = 252, the last index of a DigitString.
      if (decimals > kMaxDecimals) decimals = kMaxDecimals;
      // Below 10 the value stays unscaled with exponent 0, so that D1 is the units digit and 0.5
      // gets its leading zero; scaling would turn it into 5 with exponent -1.
      if (fpu::Compare(magnitude, TenPowersLow[1]) == fpu::Ordering::kLess) {
        PutFixed(body, negative, ScaledMagnitude{magnitude, 0}, decimals);
      } else {
        const ScaledMagnitude scaled = ExtractDecimalExponent(magnitude);
        if (scaled.decimal_exponent > kMaxFixedExponent) {
          PutExponent(body, negative, scaled, width);
        } else {
          PutFixed(body, negative, scaled, decimals);
        }
      }
    }
  }

  result.length = body.length;
  if (width > result.length) {
    const int32_t pad = width - result.length;
    // memmove, because the old and new places overlap whenever the padding is shorter than the
    // body.
    std::memmove(result.text + pad, result.text, static_cast<size_t>(result.length));
    std::memset(result.text, ' ', static_cast<size_t>(pad));
    result.length = width;
  }
  return result;
}

}  // namespace sphere::console
