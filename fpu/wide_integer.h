// 128-bit unsigned integers as pairs of 64-bit halves, so that the extended
// arithmetic needs neither a compiler's 128-bit type nor the host's floating point.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

namespace sphere::fpu {

// An unsigned 128-bit integer as two 64-bit halves.
struct Uint128 {
  uint64_t high = 0;
  uint64_t low = 0;

  // Equality of the 128 bits.
  friend constexpr bool operator==(const Uint128&, const Uint128&) = default;
};

// a + b modulo 2^128.
constexpr Uint128 Add128(Uint128 a, Uint128 b) {
  const uint64_t low = a.low + b.low;
  return Uint128{a.high + b.high + (low < a.low ? 1 : 0), low};
}

// a - b modulo 2^128.
constexpr Uint128 Subtract128(Uint128 a, Uint128 b) {
  return Uint128{a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

// a < b.
constexpr bool Less128(Uint128 a, Uint128 b) {
  return a.high < b.high || (a.high == b.high && a.low < b.low);
}

// a shifted left by count bits, 0 <= count < 128; bits shifted out are lost.
constexpr Uint128 ShiftLeft128(Uint128 a, int count) {
  if (count == 0) return a;
  if (count >= 64) return Uint128{a.low << (count - 64), 0};
  return Uint128{(a.high << count) | (a.low >> (64 - count)), a.low << count};
}

// a shifted right by count bits (any count >= 0), with every bit shifted out ORed into
// the lowest bit ("jamming"), so that rounding still sees that the value was inexact.
constexpr Uint128 ShiftRightJam128(Uint128 a, int count) {
  if (count == 0) return a;
  if (count >= 128) return Uint128{0, (a.high | a.low) != 0 ? 1u : 0u};
  if (count >= 64) {
    const int c = count - 64;
    const uint64_t lost = (c == 0 ? 0 : a.high << (64 - c)) | a.low;
    return Uint128{0, (a.high >> c) | (lost != 0 ? 1 : 0)};
  }
  const uint64_t lost = a.low << (64 - count);
  return Uint128{a.high >> count, (a.high << (64 - count)) | (a.low >> count) | (lost != 0 ? 1 : 0)};
}

// The full product a × b from four 32 × 32-bit partial products.
constexpr Uint128 MultiplyByHalves(uint64_t a, uint64_t b) {
  const uint64_t a_low = a & 0xFFFFFFFF, a_high = a >> 32;
  const uint64_t b_low = b & 0xFFFFFFFF, b_high = b >> 32;
  const uint64_t low_low = a_low * b_low;
  const uint64_t low_high = a_low * b_high;
  const uint64_t high_low = a_high * b_low;
  const uint64_t high_high = a_high * b_high;
  // The middle column: its three 32-bit terms sum below 2^34, so this cannot wrap.
  const uint64_t middle = (low_low >> 32) + (low_high & 0xFFFFFFFF) + (high_low & 0xFFFFFFFF);
  return Uint128{high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
                 (middle << 32) | (low_low & 0xFFFFFFFF)};
}

// The full product a × b: the processor's 64 × 64-bit multiplication where it gives
// the high half (x86-64), elsewhere, and in constant expressions, the partial products.
constexpr Uint128 Multiply64To128(uint64_t a, uint64_t b) {
#if defined(__x86_64__)
  // Never true in a run: only the compiler takes this way.
  if (std::is_constant_evaluated()) return MultiplyByHalves(a, b);  // GCOVR_EXCL_BR_LINE
  uint64_t high, low;
  asm("mulq %3" : "=a"(low), "=d"(high) : "%a"(a), "rm"(b) : "cc");
  return Uint128{high, low};
#else
  return MultiplyByHalves(a, b);
#endif
}

// Number of leading zero bits of a non-zero 64-bit value.
constexpr int LeadingZeros64(uint64_t a) { return std::countl_zero(a); }

}  // namespace sphere::fpu
