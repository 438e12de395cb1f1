#include "console/make_digit_string.h"

#include <algorithm>
#include <array>

#include "console/ten_powers.h"
#include "fpu/arithmetic.h"

namespace sphere::console {

namespace {

// Digits that come out of the one integer conversion: D1 to D18.
constexpr int32_t kSignificantDigits = 18;
constexpr int32_t kHalfDigits = kSignificantDigits / 2;
constexpr uint64_t kTenToThe9 = 1000000000;
constexpr uint64_t kTenToThe18 = kTenToThe9 * kTenToThe9;

// The two ASCII digits of each number from 0 to 99, at twice the number.
constexpr std::array<uint8_t, 200> kDigitPairs = [] {
  std::array<uint8_t, 200> pairs{};
  for (int32_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<uint8_t>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<uint8_t>('0' + i % 10);
  }
  return pairs;
}();

}  // namespace

DigitString GenerateDigits(fpu::Extended scaled) {
  DigitString result;
  // An integral value below 1.6 × 10^18 < 2^64: its comparison with 10^18 and the
  // subtraction are exact and raise nothing, so they are done on the integer.
  uint64_t integer = fpu::IntegralToUint64(fpu::RoundToInteger(fpu::Multiply(scaled, TenPowersLow[17])));
  result.digits[0] = '0';
  if (integer >= kTenToThe18) {
    result.digits[0] = '1';
    integer -= kTenToThe18;
  }
  // Two halves of 9 digits each, converted side by side in 32-bit arithmetic, so that
  // the two chains of divisions overlap; two digits at a time, then the first alone.
  uint32_t high = static_cast<uint32_t>(integer / kTenToThe9);
  uint32_t low = static_cast<uint32_t>(integer % kTenToThe9);
  for (int32_t j = kHalfDigits - 1; j >= 2; j -= 2) {
    std::copy_n(&kDigitPairs[2 * (high % 100)], 2, &result.digits[j]);
    std::copy_n(&kDigitPairs[2 * (low % 100)], 2, &result.digits[j + kHalfDigits]);
    high /= 100;
    low /= 100;
  }
  result.digits[1] = static_cast<uint8_t>('0' + high);
  result.digits[1 + kHalfDigits] = static_cast<uint8_t>('0' + low);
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
