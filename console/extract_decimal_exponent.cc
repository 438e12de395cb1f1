#include "console/extract_decimal_exponent.h"

#include "console/scale_by_power_of_ten.h"

namespace sphere::console {

namespace {

// log10(2) × 65536, rounded down, so that the estimate never overshoots.
constexpr int32_t kLog10Of2Times65536 = 19728;

}  // namespace

ScaledMagnitude ExtractDecimalExponent(fpu::Extended magnitude) {
  int32_t decimal_exponent = 0;
  for (;;) {
    if (fpu::BiasedExponentOf(magnitude) == 0 && magnitude.significand == 0) break;
    // A denormal counts with the exponent of biased 0, so it may take a third pass.
    const int32_t binary_exponent = fpu::BiasedExponentOf(magnitude) - fpu::kExponentBias;
    const int32_t estimate = (binary_exponent * kLog10Of2Times65536) >> 16;  // floor
    if (estimate == 0) break;
    decimal_exponent += estimate;
    magnitude = ScaleByPowerOfTen(magnitude, -estimate);
  }
  return ScaledMagnitude{magnitude, decimal_exponent};
}

}  // namespace sphere::console
