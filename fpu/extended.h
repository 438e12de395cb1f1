// The 80-bit x87 extended real as plain data.
#pragma once

#include <cstdint>

namespace sphere::fpu {

// The biased exponent of 1.0.
inline constexpr int kExponentBias = 16383;
// The biased exponent of infinities and NaNs, all ones; also the mask of the field.
inline constexpr uint16_t kMaxBiasedExponent = 0x7FFF;
// The sign bit of the sign-and-exponent word.
inline constexpr uint16_t kSignBit = 0x8000;
// The significand's explicit integer bit.
inline constexpr uint64_t kIntegerBit = 0x8000000000000000;
// The significand's top fraction bit, set in a quiet NaN and clear in a signalling one.
inline constexpr uint64_t kQuietBit = 0x4000000000000000;

// An extended real: sign bit and 15-bit biased exponent in one word, and a 64-bit
// significand whose top bit is the explicit integer bit. Any of the 2^80 encodings
// may be held, including those the x87 rejects (unnormals, pseudo-NaNs).
struct Extended {
  uint64_t significand = 0;
  uint16_t sign_exponent = 0;

  // Identity of the 80 bits, not numeric equality (+0 and -0 differ, NaN equals itself).
  friend constexpr bool operator==(const Extended&, const Extended&) = default;
};

// Builds a value from its fields.
constexpr Extended MakeExtended(bool negative, uint16_t biased_exponent, uint64_t significand) {
  return Extended{significand,
                  static_cast<uint16_t>((negative ? kSignBit : 0) | (biased_exponent & kMaxBiasedExponent))};
}

// The infinity of the given sign.
constexpr Extended MakeInfinity(bool negative) { return MakeExtended(negative, kMaxBiasedExponent, kIntegerBit); }

// The sign bit.
constexpr bool SignOf(Extended x) { return (x.sign_exponent & kSignBit) != 0; }

// The 15-bit biased exponent.
constexpr uint16_t BiasedExponentOf(Extended x) { return x.sign_exponent & kMaxBiasedExponent; }

// The value with its sign bit cleared.
constexpr Extended AbsoluteOf(Extended x) { return Extended{x.significand, BiasedExponentOf(x)}; }

}  // namespace sphere::fpu
