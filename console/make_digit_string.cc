#include "console/make_digit_string.h"

#include "console/ten_powers.h"
#include "fpu/arithmetic.h"

namespace sphere::console {

namespace {

// Digits that come out of the one integer conversion: D1 to D18.
constexpr int32_t kSignificantDigits = 18;

}  // namespace

DigitString GenerateDigits(fpu::Extended scaled) {
  DigitString result;
  fpu::Extended y = fpu::RoundToInteger(fpu::Multiply(scaled, TenPowersLow[17]));
  result.digits[0] = '0';
  if (fpu::Compare(y, TenPowersLow[18]) != fpu::Ordering::kLess) {
    result.digits[0] = '1';
    y = fpu::Subtract(y, TenPowersLow[18]);
  }
  uint64_t integer = fpu::IntegralToUint64(y);  // below 10^18
  for (int32_t j = kSignificantDigits; j >= 1; --j) {
    result.digits[j] = static_cast<uint8_t>('0' + integer % 10);
    integer /= 10;
  }
  return result;
}

void RoundDigits(DigitString& digits, int32_t n) {
  if (n >= kSignificantDigits) {
    for (int32_t j = kSignificantDigits + 1; j <= n; ++j) digits.digits[j] = '0';
    return;
  }
  if (digits.digits[n + 1] < '5') return;
  int32_t j = n;
  ++digits.digits[j];
  while (digits.digits[j] > '9') {  // D0 is at most 1, so the carry stops there
    digits.digits[j] = '0';
    ++digits.digits[--j];
  }
}

DigitString MakeDigitString(fpu::Extended scaled, int32_t n) {
  DigitString digits = GenerateDigits(scaled);
  RoundDigits(digits, n);
  return digits;
}

}  // namespace sphere::console
