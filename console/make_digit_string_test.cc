#include "console/make_digit_string.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "fpu/arithmetic.h"
#include "fpu/floating_point_unit.h"

namespace sphere::console {
namespace {

using fpu::MakeExtended;

class MakeDigitStringTest : public testing::Test {
 protected:
  void SetUp() override { fpu::FloatingPointSetUp(); }
};

struct DigitCase {
  const char* what;
  fpu::Extended m;
  int32_t n;
  std::string digits;  // D0 to Dn, or D0 to D18 for n below 18
};

TEST_F(MakeDigitStringTest, DigitsAndTheirRounding) {
  const DigitCase cases[] = {
      // 0.01499999999999999944...: Y rounds up to ...5000 first, then D4 = 5 raises D3.
      {"0.015", fpu::FromDouble(0.015), 3, "0002000000000000000"},
      {"0.015, unrounded", fpu::FromDouble(0.015), 18, "0001500000000000000"},
      // 9.9990000000000005542...: the carry runs through D1 into D0.
      {"9.999", fpu::FromDouble(9.999), 3, "1000900000000000055"},
      {"15.5", MakeExtended(false, 0x4002, 0xF800000000000000), 1, "1600000000000000000"},
      {"15.5, unrounded", MakeExtended(false, 0x4002, 0xF800000000000000), 18, "1550000000000000000"},
      {"2.5 to 1 digit", MakeExtended(false, 0x4000, 0xA000000000000000), 1, "0300000000000000000"},
      {"2.4999...9 to 1 digit", MakeExtended(false, 0x4000, 0x9FFFFFFFFFFFFFFF), 1, "0300000000000000000"},
      {"2.25 to 2 digits", MakeExtended(false, 0x4000, 0x9000000000000000), 2, "0230000000000000000"},
      // m × 10^17 is exactly ...562.5 and ...687.5: the integer rounding ties to even.
      {"1 + 2^-18", MakeExtended(false, 0x3FFF, 0x8000200000000000), 18, "0100000381469726562"},
      {"1 + 3 * 2^-18", MakeExtended(false, 0x3FFF, 0x8000600000000000), 18, "0100001144409179688"},
      {"zero", MakeExtended(false, 0, 0), 2, "0000000000000000000"},
      // From D19 on every digit is 0, and nothing is rounded.
      {"2/3 to 25 digits", fpu::FromDouble(0.6666666666666666), 25, "00666666666666666630000000"},
      {"9.999 to 252 digits", fpu::FromDouble(9.999), 252, "0999900000000000055" + std::string(234, '0')},
  };
  for (const DigitCase& c : cases) {
    const DigitString result = MakeDigitString(c.m, c.n);
    const std::string got(reinterpret_cast<const char*>(result.digits), c.digits.size());
    EXPECT_EQ(got.substr(0, static_cast<size_t>(c.n) + 1), c.digits.substr(0, static_cast<size_t>(c.n) + 1)) << c.what;
  }
}

}  // namespace
}  // namespace sphere::console
