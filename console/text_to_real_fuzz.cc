// Any bytes as a token: a value or an error position within the text, or the overflow
// fault for a finite value beyond the range; never a NaN, a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/text_to_real.h"
#include "fpu/arithmetic.h"
#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sphere;
  if (size > 4096) return 0;  // beyond a few thousand digits every text overflows alike
  fpu::FloatingPointSetUp();
  const auto length = static_cast<int32_t>(size);
  try {
    const console::TextToRealResult result = console::TextToReal(data, length);
    if (result.error_position < 0 || result.error_position > length + 1) std::abort();
    const bool nan = fpu::BiasedExponentOf(result.value) == fpu::kMaxBiasedExponent &&
                     result.value.significand != fpu::kIntegerBit;
    const bool unnormal =
        (result.value.significand & fpu::kIntegerBit) == 0 && fpu::BiasedExponentOf(result.value) != 0;
    if (nan || unnormal) {
      std::abort();  // no NaN and no unnormal ever comes out
    }
    // No token reads as an infinity: a value past the range traps instead.
    if (result.error_position == 0 && fpu::BiasedExponentOf(result.value) == fpu::kMaxBiasedExponent) {
      std::abort();
    }
    // A minus sign in front negates the value and moves an error one place on.
    if (size > 0 && data[0] != '-' && data[0] != '+') {
      static uint8_t signed_text[4097];
      signed_text[0] = '-';
      std::memcpy(signed_text + 1, data, size);
      const console::TextToRealResult negated = console::TextToReal(signed_text, length + 1);
      const int32_t expected_position = result.error_position == 0 ? 0 : result.error_position + 1;
      if (negated.error_position != expected_position) std::abort();
      if (negated.value != (result.error_position == 0 ? fpu::Negate(result.value) : result.value)) std::abort();
    }
  } catch (const fpu::FloatingPointFault& fault) {
    if (fault.flag != fpu::kOverflowFlag) std::abort();
  }
  return 0;
}
