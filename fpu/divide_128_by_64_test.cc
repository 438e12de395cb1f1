#include "fpu/divide_128_by_64.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace sphere::fpu {
namespace {

constexpr uint64_t kAllOnes = ~uint64_t{0};
constexpr uint64_t kTopBit = 0x8000000000000000;

// The reference: long division in two 32-bit digits, each estimated from the divisor's
// top half and corrected (Knuth's algorithm D), with no multiplication by a reciprocal
// and no division instruction wider than 64 by 64 bits.
QuotientRemainder LongDivision(Uint128 n, uint64_t d) {
  const uint64_t d_high = d >> 32, d_low = d & 0xFFFFFFFF;
  auto digit = [&](uint64_t& top, uint64_t next) {
    uint64_t q = top / d_high;
    uint64_t r = top - q * d_high;
    while (q > 0xFFFFFFFF || q * d_low > ((r << 32) | next)) {
      --q;
      r += d_high;
      if (r > 0xFFFFFFFF) break;
    }
    top = ((top << 32) | next) - q * d;
    return q;
  };
  uint64_t top = n.high;
  const uint64_t q_high = digit(top, n.low >> 32);
  const uint64_t q_low = digit(top, n.low & 0xFFFFFFFF);
  return QuotientRemainder{(q_high << 32) | q_low, top};
}

// floor((2^128 - 1) / d) - 2^64 by the reference division: the numerator less 2^64 × d
// is (2^64 - 1 - d) × 2^64 + 2^64 - 1, whose high part is below d.
uint64_t ReferenceReciprocal(uint64_t d) { return LongDivision(Uint128{kAllOnes - d, kAllOnes}, d).quotient; }

// Divisors that stress the reciprocal's estimates: the ends of the range, the ends of
// every first-estimate table slot, and patterns with long runs of ones or zeros.
std::vector<uint64_t> EdgeDivisors() {
  std::vector<uint64_t> divisors = {kTopBit, kTopBit | 1, kAllOnes, kAllOnes - 1, 0xC000000000000000,
                                    0xAAAAAAAAAAAAAAAA, 0xFFFFFFFF00000000, 0x80000000FFFFFFFF,
                                    0xDE0B6B3A76400000 /* 10^18 << 4 */, 0x9DC5ADA82B70B59E /* 10^32 */};
  for (uint64_t slot = 256; slot < 512; ++slot) {
    const uint64_t base = slot << 55;
    for (uint64_t low : {uint64_t{0}, uint64_t{1}, (uint64_t{1} << 55) - 1, (uint64_t{1} << 54), (uint64_t{1} << 24) - 1,
                         uint64_t{1} << 24}) {
      divisors.push_back(base | low);
    }
  }
  return divisors;
}

// Random divisors with the top bit set, many with long runs of equal bits.
uint64_t RandomDivisor(std::mt19937_64& random) {
  uint64_t d = random();
  switch (random() % 4) {
    case 0: d |= kAllOnes << (random() % 64); break;       // a run of ones on top
    case 1: d &= ~(kAllOnes >> (random() % 64)); break;    // zeros below the top bits
    default: break;
  }
  return d | kTopBit;
}

TEST(Divide128By64Test, ReciprocalMatchesTheReference) {
  for (const uint64_t d : EdgeDivisors()) ASSERT_EQ(Reciprocal64(d), ReferenceReciprocal(d)) << std::hex << d;
  std::mt19937_64 random(20261216);
  for (int i = 0; i < 1000000; ++i) {
    const uint64_t d = RandomDivisor(random);
    ASSERT_EQ(Reciprocal64(d), ReferenceReciprocal(d)) << std::hex << d;
  }
}

// Every division result compared with the reference bit for bit: the target's own
// Divide128By64 and the reciprocal method, which on x86-64 the product does not use but
// the other targets do, so it is checked natively too.
TEST(Divide128By64Test, QuotientAndRemainderMatchTheReference) {
  std::mt19937_64 random(20261217);
  auto check = [](Uint128 n, uint64_t d) {
    const QuotientRemainder expected = LongDivision(n, d);
    const QuotientRemainder by_reciprocal = DivideByReciprocal(n, d, Reciprocal64(d));
    const QuotientRemainder own = Divide128By64(n, d);
    ASSERT_EQ(by_reciprocal.quotient, expected.quotient) << std::hex << n.high << ":" << n.low << " / " << d;
    ASSERT_EQ(by_reciprocal.remainder, expected.remainder) << std::hex << n.high << ":" << n.low << " / " << d;
    ASSERT_EQ(own.quotient, expected.quotient) << std::hex << n.high << ":" << n.low << " / " << d;
    ASSERT_EQ(own.remainder, expected.remainder) << std::hex << n.high << ":" << n.low << " / " << d;
  };
  for (const uint64_t d : EdgeDivisors()) {
    // The largest and smallest quotients, exact multiples and their neighbours.
    for (const Uint128 n : {Uint128{d - 1, kAllOnes}, Uint128{0, 0}, Uint128{0, d - 1}, Uint128{0, d},
                            Uint128{d >> 1, d << 63}, Uint128{d - 1, 0}, Multiply64To128(d, kAllOnes),
                            Subtract128(Multiply64To128(d, kAllOnes), Uint128{0, 1})}) {
      check(n, d);
    }
  }
  for (int i = 0; i < 1000000; ++i) {
    const uint64_t d = RandomDivisor(random);
    Uint128 n{random() % d, random()};
    if (i % 7 == 0) n = Add128(Multiply64To128(random(), d), Uint128{0, i % 2 == 0 ? 0 : d - 1});  // remainder 0 or d - 1
    if (i % 7 == 1) n.high = d - 1 - (random() % 4);  // quotients near 2^64
    check(n, d);
  }
}

// The division checked by multiplying back, independently of the reference.
TEST(Divide128By64Test, DivisionInvertsMultiplication) {
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t d = random() | kTopBit | (i % 3 == 0 ? 0x7FFFFFFF00000000 : 0);
    Uint128 n{random() % d, random()};
    if (i % 5 == 0) n = Uint128{d - 1, kAllOnes};  // the largest quotient
    const QuotientRemainder qr = Divide128By64(n, d);
    ASSERT_LT(qr.remainder, d);
    ASSERT_EQ(Add128(Multiply64To128(qr.quotient, d), Uint128{0, qr.remainder}), n)
        << std::hex << n.high << ":" << n.low << " / " << d;
  }
}

}  // namespace
}  // namespace sphere::fpu
