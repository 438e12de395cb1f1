/*
 * Recomputes each power of ten from exact integers and compares it with its table entry, so an
 * entry one unit off in the last place fails. A second test pins a few entries to literal bit
 * patterns, which catches an error that the tables and the helper share.
 */
#include "console/ten_powers.h"

#include <cstdint>

#include <boost/multiprecision/cpp_int.hpp>
#include <gtest/gtest.h>

namespace sphere::console {
namespace {

using boost::multiprecision::cpp_int;

// The power of ten 10^p rounded to a 64-bit significand, ties to even, computed
// from the exact integer.
fpu::Extended NearestExtended(unsigned p) {
  cpp_int value = 1;
  for (unsigned i = 0; i < p; ++i) value *= 10;
  int bits = static_cast<int>(boost::multiprecision::msb(value)) + 1;
  cpp_int significand;
  // A short value shifts left until bit 63 is set: 10 has 4 bits, so it becomes 0xA000000000000000
  // with exponent kExponentBias + 3.
  if (bits <= 64) {
    significand = value << (64 - bits);
  } else {
    const int dropped = bits - 64;
    significand = value >> dropped;
    const cpp_int remainder = value - (significand << dropped);
    const cpp_int half = cpp_int(1) << (dropped - 1);
    if (remainder > half || (remainder == half && (significand & 1) != 0)) significand += 1;
    // Rounding up an all-ones significand carries to 2^64, one bit too wide; halving it is exact,
    // and the extra bit raises the exponent by one.
    if (significand == (cpp_int(1) << 64)) {
      significand >>= 1;
      ++bits;
    }
  }
  return fpu::MakeExtended(false, static_cast<uint16_t>(fpu::kExponentBias + bits - 1),
                           static_cast<uint64_t>(significand));
}

TEST(TenPowers, EveryEntryIsTheNearestExtendedToItsPower) {
  for (unsigned k = 0; k < 32; ++k) {
    EXPECT_EQ(TenPowersLow[k], NearestExtended(k)) << "10^" << k;
  }
  for (unsigned k = 1; k <= 15; ++k) {
    EXPECT_EQ(TenPowersMid[k - 1], NearestExtended(32 * k)) << "10^" << 32 * k;
  }
  for (unsigned k = 1; k <= 9; ++k) {
    EXPECT_EQ(TenPowersHigh[k - 1], NearestExtended(512 * k)) << "10^" << 512 * k;
  }
}

TEST(TenPowers, ReferenceEntries) {
  EXPECT_EQ(TenPowersLow[1], fpu::MakeExtended(false, 0x4002, 0xA000000000000000));
  EXPECT_EQ(TenPowersLow[28], fpu::MakeExtended(false, 0x405C, 0x813F3978F8940984));
  EXPECT_EQ(TenPowersMid[0], fpu::MakeExtended(false, 0x4069, 0x9DC5ADA82B70B59E));
  EXPECT_EQ(TenPowersHigh[0], fpu::MakeExtended(false, 0x46A3, 0xE319A0AEA60E91C7));
  EXPECT_EQ(TenPowersHigh[8], fpu::MakeExtended(false, 0x7BCA, 0xAE3511626ED559F0));
}

}  // namespace
}  // namespace sphere::console
