#include "console/extract_decimal_exponent.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "fpu/arithmetic.h"
#include "fpu/floating_point_unit.h"

namespace sphere::console {
namespace {

using fpu::MakeExtended;

class ExtractDecimalExponentTest : public testing::Test {
 protected:
  void SetUp() override { fpu::FloatingPointSetUp(); }
};

struct ExtractCase {
  const char* what;
  fpu::Extended magnitude;
  fpu::Extended m;
  int32_t k;
};

TEST_F(ExtractDecimalExponentTest, ScalesIntoOneToSixteen) {
  const ExtractCase cases[] = {
      {"zero", MakeExtended(false, 0, 0), MakeExtended(false, 0, 0), 0},
      {"9.75, binary exponent 3: left alone", MakeExtended(false, 0x4002, 0x9C00000000000000),
       MakeExtended(false, 0x4002, 0x9C00000000000000), 0},
      {"16", MakeExtended(false, 0x4003, 0x8000000000000000), MakeExtended(false, 0x3FFF, 0xCCCCCCCCCCCCCCCD), 1},
      {"0.5", MakeExtended(false, 0x3FFE, 0x8000000000000000), MakeExtended(false, 0x4001, 0xA000000000000000), -1},
      // The largest double below 2^120 needs one pass, 2^120 itself reaches k = 36.
      {"2^119", MakeExtended(false, 0x4076, 0x8000000000000000), MakeExtended(false, 0x4001, 0xD4AD2DBFC3D07787), 35},
      {"2^120", MakeExtended(false, 0x4077, 0x8000000000000000), MakeExtended(false, 0x3FFF, 0xAA242499697392D3), 36},
      // The double 10^36 divided by rounded 10^3 and 10^32: a little above 10.
      {"1e36", MakeExtended(false, 0x4076, 0xC097CE7BC9071800), MakeExtended(false, 0x4002, 0xA0000000000001E9), 35},
      {"0.001234", MakeExtended(false, 0x3FF5, 0xA1BE2B4959E62800), MakeExtended(false, 0x4002, 0xC570A3D70A3D73D4), -4},
      // 289 × 19728 / 65536 is 86.99...: the estimate stays one short, m stays above 10.
      {"1.5 * 2^289", MakeExtended(false, 0x4120, 0xC000000000000000), MakeExtended(false, 0x4002, 0xEEB7144C5A096E51), 86},
      // 196 × 19728 / 65536 is 59.001: one pass of 10^59, where a smaller factor's
      // estimate would fall short to 58 and leave m near 10.
      {"2^196", MakeExtended(false, 0x40C3, 0x8000000000000000), MakeExtended(false, 0x3FFF, 0x808E17555F3EBF11), 59},
      // A denormal counts with exponent -16383 and takes three passes.
      {"smallest denormal", MakeExtended(false, 0, 1), MakeExtended(false, 0x4000, 0xE94AF2FA351A6C4B), -4951},
      {"largest finite", MakeExtended(false, 0x7FFE, 0xFFFFFFFFFFFFFFFF), MakeExtended(false, 0x4002, 0xBE5B66ECBCE0B7B1),
       4931},
  };
  for (const ExtractCase& c : cases) {
    const ScaledMagnitude scaled = ExtractDecimalExponent(c.magnitude);
    EXPECT_EQ(scaled.magnitude, c.m) << c.what << ": got " << std::hex << scaled.magnitude.sign_exponent << ' '
                                     << scaled.magnitude.significand;
    EXPECT_EQ(scaled.decimal_exponent, c.k) << c.what;
  }
}

}  // namespace
}  // namespace sphere::console
