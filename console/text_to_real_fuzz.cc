// Any bytes as a token: a value or an error position within the text, or the overflow
// fault for a finite value beyond the range; never a NaN, a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/text_to_real.h"
#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sphere;
  if (size > 4096) return -1;  // beyond a few thousand digits every text overflows alike
  fpu::FloatingPointSetUp();
  const auto length = static_cast<int32_t>(size);
  try {
    const console::TextToRealResult result = console::TextToReal(data, length);
    if (result.error_position < 0 || result.error_position > length + 1) std::abort();
    const bool nan = fpu::BiasedExponentOf(result.value) == fpu::kMaxBiasedExponent &&
                     result.value.significand != fpu::kIntegerBit;
    if (nan || (result.value.significand & fpu::kIntegerBit) == 0 && fpu::BiasedExponentOf(result.value) != 0) {
      std::abort();  // no NaN and no unnormal ever comes out
    }
    // An infinity needs a clamped exponent, which needs an exponent letter.
    if (result.error_position == 0 && fpu::BiasedExponentOf(result.value) == fpu::kMaxBiasedExponent) {
      bool letter = false;
      for (size_t i = 0; i < size; ++i) letter |= data[i] == 'e' || data[i] == 'E';
      if (!letter) std::abort();
    }
  } catch (const fpu::FloatingPointFault& fault) {
    if (fault.exception_code != fpu::kStatusFloatOverflow) std::abort();
  }
  return 0;
}
