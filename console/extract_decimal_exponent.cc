#include "console/extract_decimal_exponent.h"

#include "console/scale_by_power_of_ten.h"

namespace sphere::console {

namespace {

// log10(2) × 65536, rounded down, so that the estimate never overshoots.
constexpr int32_t kLog10Of2Times65536 = 19728;

}  // namespace

ScaledMagnitude ExtractDecimalExponent(fpu::Extended m) {
  int32_t decimal_exponent = 0;
  for (;;) {
    if (fpu::BiasedExponentOf(m) == 0 && m.significand == 0) break;
    // A denormal counts with the exponent of biased 0, so it may take a third pass.
    const int32_t binary_exponent = fpu::BiasedExponentOf(m) - fpu::kExponentBias;
    const int32_t k = (binary_exponent * kLog10Of2Times65536) >> 16;  // floor
    if (k == 0) break;
    decimal_exponent += k;
    m = ScaleByPowerOfTen(m, -k);
  }
  return ScaledMagnitude{m, decimal_exponent};
}

}  // namespace sphere::console
