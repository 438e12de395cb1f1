#include "fpu/wide_integer.h"

#include <cstdint>
#include <random>

#include <gtest/gtest.h>

namespace sphere::fpu {
namespace {

constexpr uint64_t kAllOnes = ~uint64_t{0};

TEST(WideIntegerTest, MultiplyKnownProducts) {
  struct Case {
    uint64_t a, b;
    Uint128 product;
  };
  const Case cases[] = {
      {0, kAllOnes, {0, 0}},
      {kAllOnes, 1, {0, kAllOnes}},
      {kAllOnes, kAllOnes, {0xFFFFFFFFFFFFFFFE, 0x0000000000000001}},  // every partial product carries
      {0x100000000, 0x100000000, {1, 0}},
      {0xFFFFFFFF, 0xFFFFFFFF, {0, 0xFFFFFFFE00000001}},
      {0x8000000000000000, 2, {1, 0}},
      {0xDE0B6B3A76400000, 0xDE0B6B3A76400000, {0xC097CE7BC90715B3, 0x4B9F100000000000}},  // (1.6e19)^2
  };
  // Evaluated by the compiler, the partial products serve on every target.
  static_assert(Multiply64To128(kAllOnes, kAllOnes) == Uint128{0xFFFFFFFFFFFFFFFE, 0x0000000000000001});
  static_assert(Multiply64To128(0xDE0B6B3A76400000, 0xDE0B6B3A76400000) ==
                Uint128{0xC097CE7BC90715B3, 0x4B9F100000000000});
  // Run too: the partial products are what every other CPU multiplies with.
  for (const Case& c : cases) {
    for (const Uint128 p : {Multiply64To128(c.a, c.b), MultiplyByHalves(c.a, c.b)}) {
      EXPECT_EQ(p.high, c.product.high) << std::hex << c.a << " * " << c.b;
      EXPECT_EQ(p.low, c.product.low) << std::hex << c.a << " * " << c.b;
    }
  }
}

// a × b = a × (b - 1) + a: an independent path through the carries, over random and
// extreme operands.
TEST(WideIntegerTest, MultiplicationAgreesWithItsNeighbour) {
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t a = random() >> (random() % 64);
    const uint64_t b = (random() >> (random() % 64)) | 1;
    EXPECT_EQ(Multiply64To128(a, b), Add128(Multiply64To128(a, b - 1), Uint128{0, a}));
    EXPECT_EQ(MultiplyByHalves(a, b), Multiply64To128(a, b));
  }
}

// The high halves decide, the low ones only between equal high halves.
TEST(WideIntegerTest, LessComparesHighHalvesFirst) {
  struct Case {
    Uint128 a, b;
    bool less;
  };
  const Case cases[] = {
      {{1, 0}, {2, 0}, true},
      {{1, kAllOnes}, {2, 0}, true},
      {{2, 0}, {1, kAllOnes}, false},
      {{1, 5}, {1, 6}, true},
      {{1, 6}, {1, 5}, false},
      {{1, 5}, {1, 5}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Less128(c.a, c.b), c.less)
        << std::hex << c.a.high << ":" << c.a.low << " < " << c.b.high << ":" << c.b.low;
  }
}

TEST(WideIntegerTest, ShiftRightJamKeepsLostBitsInTheLowestBit) {
  struct Case {
    Uint128 a;
    int count;
    Uint128 result;
  };
  const Case cases[] = {
      {{0x8000000000000000, 1}, 0, {0x8000000000000000, 1}},
      {{0x8000000000000000, 1}, 1, {0x4000000000000000, 1}},     // the lost 1 stays as sticky
      {{0x8000000000000000, 2}, 1, {0x4000000000000000, 1}},
      {{0x8000000000000000, 0}, 64, {0, 0x8000000000000000}},
      {{0x8000000000000001, 0}, 65, {0, 0x4000000000000001}},
      {{0, 0x4000000000000000}, 63, {0, 1}},                     // all lost: only the sticky bit
      {{0x8000000000000000, 0}, 127, {0, 1}},
      {{0, 1}, 128, {0, 1}},
      {{0, 0}, 200, {0, 0}},
      {{1, 0}, 30000, {0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(ShiftRightJam128(c.a, c.count), c.result) << c.count;
}

}  // namespace
}  // namespace sphere::fpu
