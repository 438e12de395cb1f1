#include "console/real_to_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "console/text_to_real.h"
#include "fpu/arithmetic.h"
#include "fpu/double_format.h"
#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"
#include "test_support/expect_fault.h"

namespace sphere::console {
namespace {

using fpu::MakeExtended;

class RealToTextTest : public testing::Test {
 protected:
  void SetUp() override { fpu::FloatingPointSetUp(); }

  static std::string Text(fpu::Extended value, int32_t width, int32_t decimals) {
    const RealText text = RealToText(value, width, decimals);
    return std::string(reinterpret_cast<const char*>(text.text), static_cast<size_t>(text.length));
  }
};

struct FieldCase {
  double value;
  int32_t width;
  int32_t decimals;
  int spaces;
  std::string then;
};

void ExpectFields(const FieldCase* begin, const FieldCase* end) {
  for (const FieldCase* c = begin; c != end; ++c) {
    const RealText text = RealToText(fpu::FromDouble(c->value), c->width, c->decimals);
    const std::string got(reinterpret_cast<const char*>(text.text), static_cast<size_t>(text.length));
    EXPECT_EQ(got, std::string(static_cast<size_t>(c->spaces), ' ') + c->then)
        << c->value << " width " << c->width << " decimals " << c->decimals;
  }
}

// Quiet NaNs by the bits the double format gives them, which the unit reads as quiet on
// every CPU. A NaN the compiler makes need not be one: on MIPS it is 7FF7FFFFFFFFFFFF, whose
// quiet bit is clear, and the unit takes it for a signalling NaN and traps.
constexpr double kNan = std::bit_cast<double>(fpu::kDoubleInfinity | fpu::kDoubleQuietBit);
constexpr double kMinusNan = std::bit_cast<double>(fpu::kDoubleSignBit | fpu::kDoubleInfinity | fpu::kDoubleQuietBit);
const double kInf = std::numeric_limits<double>::infinity();

// The dialogue's field: width 7, 2 decimals.
TEST_F(RealToTextTest, DialogueField) {
  const FieldCase cases[] = {
      {2, 7, 2, 3, "2.00"},
      {33.51032163829113, 7, 2, 2, "33.51"},
      {50.26548245743669, 7, 2, 2, "50.27"},
      {0, 7, 2, 3, "0.00"},
      {-0.0, 7, 2, 2, "-0.00"},
      {-1, 7, 2, 2, "-1.00"},
      {-0.001, 7, 2, 2, "-0.00"},
      {0.005, 7, 2, 3, "0.01"},
      // Below 0.015, but its 17 decimals round to ...5000 first, then half up.
      {0.015, 7, 2, 3, "0.02"},
      {0.125, 7, 2, 3, "0.13"},
      {0.995, 7, 2, 3, "1.00"},
      {1.005, 7, 2, 3, "1.00"},
      {2.675, 7, 2, 3, "2.67"},
      {9.999, 7, 2, 2, "10.00"},
      {999.995, 7, 2, 0, "1000.00"},
      {1234.5678, 7, 2, 0, "1234.57"},
      {12345.678, 7, 2, 0, "12345.68"},
      {1e17, 7, 2, 0, "100000000000000000.00"},
      {1e18, 7, 2, 0, "1000000000000000000.00"},
      {1e20, 7, 2, 0, "100000000000000000000.00"},
      {1e35, 7, 2, 0, "99999999999999996900000000000000000.00"},
      {1e36, 7, 2, 0, "1000000000000000042000000000000000000.00"},
      {0x1.fffffffffffffp119, 7, 2, 0, "1329227995784915725000000000000000000.00"},
      {0x1p120, 7, 2, 1, "1.3E+0036"},
      {1.5e36, 7, 2, 1, "1.5E+0036"},
      {4.188790204786391e36, 7, 2, 1, "4.2E+0036"},
      {1e37, 7, 2, 1, "1.0E+0037"},
      {1.4886016430458238e54, 7, 2, 1, "1.5E+0054"},
      {1e300, 7, 2, 1, "1.0E+0300"},
      {1.7976931348623157e308, 7, 2, 1, "1.8E+0308"},
      {4.9406564584124654e-324, 7, 2, 3, "0.00"},
      {kInf, 7, 2, 3, "+Inf"},
      {-kInf, 7, 2, 3, "-Inf"},
      {kNan, 7, 2, 4, "Nan"},
      {kMinusNan, 7, 2, 4, "Nan"},
  };
  ExpectFields(std::begin(cases), std::end(cases));
}

TEST_F(RealToTextTest, OtherWidthsAndDecimals) {
  const FieldCase cases[] = {
      {2.5, 7, 0, 6, "3"},
      {3.5, 7, 0, 6, "4"},
      {1234.5, 7, 0, 3, "1235"},
      {0.4, 1, 0, 0, "0"},
      {-0.4, 1, 0, 0, "-0"},
      {-0.5, 1, 0, 0, "-1"},
      {2, 0, 2, 0, "2.00"},
      {2, -5, 2, 0, "2.00"},
      {-2, 0, 2, 0, "-2.00"},
      {123.456, 7, 5, 0, "123.45600"},
      {0.1, 7, 20, 0, "0.10000000000000001000"},
      {1e-20, 7, 25, 0, "0.0000000000000000000000000"},
      {0, 7, -1, 1, "0.0E+0000"},
      {-0.0, 7, -1, 0, "-0.0E+0000"},
      {33.51032163829113, 7, -1, 1, "3.4E+0001"},
      {12.5678, 10, -1, 1, "1.3E+0001"},
      {12.5678, 12, -1, 1, "1.257E+0001"},
      {0.001234, 12, -1, 1, "1.234E-0003"},
      {-0.001234, 12, -1, 0, "-1.234E-0003"},
      {1, 26, -1, 1, "1.00000000000000000E+0000"},
      {1, 30, -1, 5, "1.00000000000000000E+0000"},
      {0.6666666666666666, 26, -1, 1, "6.66666666666666630E-0001"},
      {1.4886016430458238e54, 10, -1, 1, "1.5E+0054"},
      {kInf, 2, 2, 0, "+Inf"},
      // The most negative widths count as any width of 0 or less, without wrapping.
      {12.5678, INT32_MIN, -1, 0, " 1.3E+0001"},
      {-12.5678, INT32_MIN + 7, -1, 0, "-1.3E+0001"},
      {12.5678, INT32_MIN, 2, 0, "12.57"},
      {kInf, 10, -1, 6, "+Inf"},
      {kNan, 0, 2, 0, "Nan"},
      {kNan, -3, 2, 0, "Nan"},
  };
  ExpectFields(std::begin(cases), std::end(cases));
}

// Magnitudes whose every digit is shown, so that a last-bit slip in the scaling or the
// digit rounding shows up; the expected digits follow from the exact binary values.
TEST_F(RealToTextTest, WideFixedFieldsShowEveryDigit) {
  const FieldCase cases[] = {
      // 2^64 - 2048 and 2^100 (1267650600228229401496703205376): 18 significant
      // digits, the 18th rounded, then zeros.
      {18446744073709549568.0, 0, 0, 0, "18446744073709549600"},
      {0x1p100, 0, 3, 0, "1267650600228229400000000000000.000"},
      {99999999999999983616.0, 0, 0, 0, "99999999999999983600"},
      {1e16, 0, 1, 0, "10000000000000000.0"},
      {-123456789012345678.0, 0, 1, 0, "-123456789012345680.0"},
  };
  ExpectFields(std::begin(cases), std::end(cases));
}

TEST_F(RealToTextTest, DecimalsAreCappedAt216AndWidthAt255) {
  const std::string thousand = Text(fpu::FromDouble(2), 7, 1000);
  EXPECT_EQ(thousand, "2." + std::string(216, '0'));
  EXPECT_EQ(thousand.size(), 218u);

  const std::string wide = Text(fpu::FromDouble(2), 300, 2);
  EXPECT_EQ(wide, std::string(251, ' ') + "2.00");

  // The longest body fills the 255 bytes exactly: sign, 37 digits, point, 216 decimals.
  const std::string longest = Text(fpu::FromDouble(-0x1.fffffffffffffp119), 0, 216);
  ASSERT_EQ(longest.size(), 255u);
  EXPECT_EQ(longest.substr(0, 39), "-1329227995784915725000000000000000000.");
  EXPECT_EQ(longest.substr(39), std::string(216, '0'));
}

// Every encoding with the all-ones exponent that is not the infinity is written
// "Nan", whatever its sign, and none of them enters arithmetic.
TEST_F(RealToTextTest, SpecialEncodings) {
  struct Case {
    fpu::Extended value;
    const char* text;
  } cases[] = {
      {MakeExtended(false, 0x7FFF, 0x8000000000000000), "+Inf"},
      {MakeExtended(true, 0x7FFF, 0x8000000000000000), "-Inf"},
      {MakeExtended(false, 0x7FFF, 0xC000000000000000), "Nan"},   // quiet
      {MakeExtended(true, 0x7FFF, 0x8000000000000001), "Nan"},    // signalling
      {MakeExtended(false, 0x7FFF, 0x0000000000000000), "Nan"},   // pseudo-infinity
      {MakeExtended(true, 0x7FFF, 0x4000000000000000), "Nan"},    // pseudo-NaN
  };
  for (const Case& c : cases) {
    for (int32_t decimals : {-1, 0, 2, 216}) {
      EXPECT_EQ(Text(c.value, 0, decimals), c.text);
    }
  }
}

// Denormals, including the pseudo-denormal the x87 reads as a denormal, go through
// the scaling up to three times and come out like any small number.
TEST_F(RealToTextTest, DenormalsAndExtremes) {
  EXPECT_EQ(Text(MakeExtended(false, 0, 1), 26, -1), " 3.64519953188247460E-4951");
  EXPECT_EQ(Text(MakeExtended(true, 0, 0x8000000000000000), 26, -1), "-3.36210314311209351E-4932");
  EXPECT_EQ(Text(MakeExtended(false, 1, 0x8000000000000000), 26, -1), " 3.36210314311209351E-4932");
  EXPECT_EQ(Text(MakeExtended(false, 0x7FFE, 0xFFFFFFFFFFFFFFFF), 26, -1), " 1.18973149535723177E+4932");
  EXPECT_EQ(Text(MakeExtended(false, 0x7FFE, 0xFFFFFFFFFFFFFFFF), 7, 2), " 1.2E+4932");
  EXPECT_EQ(Text(MakeExtended(false, 0, 1), 7, 2), "   0.00");
}

// An unnormal (integer bit clear under a non-zero exponent) is an operand the x87
// rejects: the first comparison or scaling traps as an invalid operation. No path of
// the system produces one.
TEST_F(RealToTextTest, UnnormalsTrapAsInvalidOperations) {
  const fpu::Extended unnormals[] = {
      MakeExtended(false, 0x3FFF, 0x4000000000000000),
      MakeExtended(true, 0x4100, 0x0000000000000001),
      MakeExtended(false, 0x0001, 0x0000000000000000),  // pseudo-zero
  };
  for (const fpu::Extended value : unnormals) {
    for (int32_t decimals : {-1, 2}) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(value) << ", decimals " << decimals);
      test::ExpectFault([&] { RealToText(value, 7, decimals); }, fpu::kInvalidFlag);
      fpu::FloatingPointSetUp();
    }
  }
}

// Round trip of the 26-character exponent field: for every finite double d,
//   RoundToDouble(TextToReal(RealToText(d, 26, -1) without its sign blank)) == d.
// Why it holds: the field carries 18 significant digits. Writing errs by at most
// 5.5 units of the 18th digit plus a few extended roundings in the scaling, so the
// text is within 6e-18 of d relative; reading is exact through the 18 digits and
// then adds at most three extended roundings (about 2e-19). The nearest other double
// is at least 2^-53 = 1.1e-16 of d away, so the text's value stays well within half of
// that (5.5e-17) and rounds back to d itself. Denormal doubles have even coarser
// spacing relative to the 18 digits, and zeros keep their sign. A neighbour or a
// farther double would be a fault, and the counts say which.
TEST_F(RealToTextTest, ExponentFieldReadsBackToTheSameDouble) {
  std::mt19937_64 random(20261215);
  int64_t same = 0;
  int64_t neighbour = 0;
  int64_t farther = 0;
  int64_t denormals = 0;
  constexpr int kSamples = 1000000;
  for (int i = 0; i < kSamples; ++i) {
    uint64_t bits = random();
    // One sample in 16 is forced into the denormal range, zeros included.
    if (i % 16 == 0) bits &= 0x800FFFFFFFFFFFFF;
    while (((bits >> 52) & 0x7FF) == 0x7FF) bits = random();  // infinities and NaNs are words
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (((bits >> 52) & 0x7FF) == 0) ++denormals;

    const RealText text = RealToText(fpu::FromDouble(d), 26, -1);
    ASSERT_EQ(text.length, 26);
    const uint8_t* token = text.text[0] == ' ' ? text.text + 1 : text.text;
    const TextToRealResult read = TextToReal(token, static_cast<int32_t>(text.text + text.length - token));
    ASSERT_EQ(read.error_position, 0) << std::string(reinterpret_cast<const char*>(text.text), 26);
    const double back = fpu::RoundToDouble(read.value);
    uint64_t back_bits;
    std::memcpy(&back_bits, &back, sizeof back);
    const uint64_t distance = back_bits > bits ? back_bits - bits : bits - back_bits;
    if (distance == 0) {
      ++same;
    } else if (distance == 1) {
      ++neighbour;
    } else {
      ++farther;
    }
    if (distance != 0 && neighbour + farther <= 10) {
      ADD_FAILURE() << std::hexfloat << d << " wrote " << std::string(reinterpret_cast<const char*>(text.text), 26)
                    << " read back " << back;
    }
  }
  std::printf("round trip: %lld same, %lld neighbour, %lld farther (%lld denormal or zero)\n",
              static_cast<long long>(same), static_cast<long long>(neighbour), static_cast<long long>(farther),
              static_cast<long long>(denormals));
  EXPECT_EQ(neighbour, 0);
  EXPECT_EQ(farther, 0);
  EXPECT_GT(same, kSamples * 99 / 100);
}

}  // namespace
}  // namespace sphere::console
