// Division of a 128-bit integer by a 64-bit one with a 64-bit quotient: the processor's
// own instruction where it has one (x86-64), elsewhere multiplication by a reciprocal
// with a correction step (Möller and Granlund, "Improved division by invariant
// integers", 2011): a long division there needs several narrower divisions, each slow
// or, on 32-bit x86, a library call.
#pragma once

#include <array>
#include <cstdint>

#include "fpu/wide_integer.h"

namespace sphere::fpu {

// A quotient and remainder of a 128-by-64-bit division.
struct QuotientRemainder {
  uint64_t quotient;
  uint64_t remainder;
};

namespace reciprocal_detail {

// The first estimate of the reciprocal, 11 bits, indexed by the divisor's top 9 bits
// less 256: (2^19 - 3 × 2^8) ÷ top9, which lies below the true value so that the
// Newton steps that follow approach it from below.
inline constexpr std::array<uint16_t, 256> kFirstEstimate = [] {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) table[i] = static_cast<uint16_t>(((1u << 19) - 3 * (1u << 8)) / (256 + i));
  return table;
}();

}  // namespace reciprocal_detail

// floor((2^128 - 1) ÷ d) - 2^64 for a divisor with its top bit set: the 64 bits that
// DivideByReciprocal needs, from one table look-up and three Newton steps (the estimate
// grows from 11 to 21, 34 and 64 bits), then one correction by at most 1.
constexpr uint64_t Reciprocal64(uint64_t d) {
  const uint64_t d0 = d & 1;
  const uint64_t d9 = d >> 55;                 // 256 to 511
  const uint64_t d40 = (d >> 24) + 1;          // the top 40 bits, rounded up
  const uint64_t d63 = (d >> 1) + d0;          // d ÷ 2, rounded up
  const uint64_t v0 = reciprocal_detail::kFirstEstimate[d9 - 256];
  const uint64_t v1 = (v0 << 11) - ((v0 * v0 * d40) >> 40) - 1;
  const uint64_t v2 = (v1 << 13) + ((v1 * ((uint64_t{1} << 60) - v1 * d40)) >> 47);
  // The error 2^96 - v2 × d63 (+ v2 ÷ 2 for an odd d); it fits 64 bits, so its high
  // part drops out modulo 2^64.
  const uint64_t e = ((v2 >> 1) & (0 - d0)) - v2 * d63;
  const uint64_t v3 = (v2 << 31) + (Multiply64To128(v2, e).high >> 1);
  // v3 is the reciprocal or one below it; (v3 + 2^64 + 1) × d reaching 2^128 tells.
  const Uint128 p = Add128(Multiply64To128(v3, d), Uint128{0, d});
  return v3 - p.high - d;
}

// n ÷ d for a divisor with its top bit set and n.high < d, given v = Reciprocal64(d):
// the quotient estimated from n.high × v, then corrected at most twice.
constexpr QuotientRemainder DivideByReciprocal(Uint128 n, uint64_t d, uint64_t v) {
  Uint128 q = Add128(Multiply64To128(v, n.high), Uint128{n.high + 1, n.low});
  uint64_t r = n.low - q.high * d;  // modulo 2^64
  // The estimate is at most one too large, which shows as a remainder above q.low;
  // it is at most one too small, which shows as a remainder of d or more.
  if (r > q.low) {
    --q.high;
    r += d;
  }
  if (r >= d) {
    ++q.high;
    r -= d;
  }
  return QuotientRemainder{q.high, r};
}

// n ÷ d for a divisor with its top bit set and n.high < d, so that the quotient fits
// 64 bits.
inline QuotientRemainder Divide128By64(Uint128 n, uint64_t d) {
#if defined(__x86_64__)
  uint64_t quotient, remainder;
  asm("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(n.low), "d"(n.high), "rm"(d) : "cc");
  return QuotientRemainder{quotient, remainder};
#else
  return DivideByReciprocal(n, d, Reciprocal64(d));
#endif
}

}  // namespace sphere::fpu
