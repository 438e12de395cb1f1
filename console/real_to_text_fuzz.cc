// Any 80-bit pattern with any width and decimals: a text of at most 255 characters
// of the field alphabet, padded to the width, and no fault except the invalid
// operation an unnormal raises.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/real_to_text.h"
#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"

namespace {

bool InAlphabet(uint8_t c) { return std::strchr(" 0123456789-+.EInfNa", c) != nullptr && c != 0; }

// The value stored in 10 bytes, least significant first.
sphere::fpu::Extended FromBytes(const std::array<uint8_t, 10>& bytes) {
  sphere::fpu::Extended x;
  for (int i = 0; i < 8; ++i) x.significand |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  x.sign_exponent = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
  return x;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sphere;
  if (size != 18) return 0;  // 10 bytes of value, 4 of width, 4 of decimals
  std::array<uint8_t, 10> bytes;
  std::memcpy(bytes.data(), data, 10);
  int32_t width;
  int32_t decimals;
  std::memcpy(&width, data + 10, 4);
  std::memcpy(&decimals, data + 14, 4);
  const fpu::Extended value = FromBytes(bytes);

  fpu::FloatingPointSetUp();
  const uint16_t exponent = fpu::BiasedExponentOf(value);
  const bool unnormal = exponent != 0 && exponent != fpu::kMaxBiasedExponent && (value.significand & fpu::kIntegerBit) == 0;
  try {
    const console::RealText text = console::RealToText(value, width, decimals);
    if (unnormal) std::abort();  // the x87 rejects it as an operand
    if (text.length < 1 || text.length > console::kMaxFieldText) std::abort();
    if (width > 0 && text.length < (width < 255 ? width : 255)) std::abort();
    for (int32_t i = 0; i < text.length; ++i) {
      if (!InAlphabet(text.text[i])) std::abort();
    }
    // Right-aligned: spaces, then a body without any.
    int32_t body = 0;
    while (body < text.length && text.text[body] == ' ') ++body;
    const uint8_t* point = nullptr;
    bool exponent_notation = false;
    for (int32_t i = body; i < text.length; ++i) {
      if (text.text[i] == ' ') std::abort();
      if (text.text[i] == '.') point = text.text + i;
      exponent_notation |= text.text[i] == 'E';
    }
    // Fixed notation shows exactly the decimals asked for, at most 216.
    if (!exponent_notation && exponent != fpu::kMaxBiasedExponent) {
      const int32_t shown = point == nullptr ? 0 : static_cast<int32_t>(text.text + text.length - point - 1);
      if (decimals < 0 || shown != (decimals < 216 ? decimals : 216)) std::abort();
    }
  } catch (const fpu::FloatingPointFault& fault) {
    if (!unnormal || fault.flag != fpu::kInvalidFlag) std::abort();
  }
  return 0;
}
