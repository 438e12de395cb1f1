#include "console/text_to_real.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"
#include "test_support/expect_fault.h"
#include "test_support/extended_values.h"

namespace sphere::console {
namespace {

using fpu::MakeExtended;

using test::kInfinity;
using test::kMinusInfinity;
using test::kMinusZero;
using test::kZero;

class TextToRealTest : public testing::Test {
 protected:
  void SetUp() override { fpu::FloatingPointSetUp(); }

  static TextToRealResult Parse(const std::string& text) {
    return TextToReal(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
  }
};

struct ValueCase {
  std::string text;
  fpu::Extended expected;
};

TEST_F(TextToRealTest, AcceptedTokensGiveTheirValueToTheBit) {
  const ValueCase cases[] = {
      {"2", MakeExtended(false, 0x4000, 0x8000000000000000)},
      {"+2", MakeExtended(false, 0x4000, 0x8000000000000000)},
      {"2.5", MakeExtended(false, 0x4000, 0xA000000000000000)},
      {"-0", kMinusZero},
      {"0.1", MakeExtended(false, 0x3FFB, 0xCCCCCCCCCCCCCCCD)},
      {"1.5e3", MakeExtended(false, 0x4009, 0xBB80000000000000)},
      {"5.", MakeExtended(false, 0x4001, 0xA000000000000000)},
      {".5", MakeExtended(false, 0x3FFE, 0x8000000000000000)},
      {"5.e3", MakeExtended(false, 0x400B, 0x9C40000000000000)},
      {"5E+3", MakeExtended(false, 0x400B, 0x9C40000000000000)},
      {"50000e-1", MakeExtended(false, 0x400B, 0x9C40000000000000)},
      {".", kZero},
      {".e3", kZero},
      {"e5", kZero},
      {"-.", kMinusZero},
      // Rounded powers compound: 10 × rounded 10^32, and 10^16 × rounded 10^384.
      {"1e33", MakeExtended(false, 0x406C, 0xC5371912364CE306)},
      {"1e400", MakeExtended(false, 0x452F, 0xDA763FC8CB9FF9E5)},
      // The digit loop rounds from the 20th digit on: one unit above nearest 10^63.
      {"1" + std::string(63, '0'), MakeExtended(false, 0x40D0, 0x9B934C3B330C8578)},
      // Around 2^64 the digit steps start to round, ties to even.
      {"18446744073709551615", MakeExtended(false, 0x403E, 0xFFFFFFFFFFFFFFFF)},
      {"18446744073709551616", MakeExtended(false, 0x403F, 0x8000000000000000)},
      {"18446744073709551617", MakeExtended(false, 0x403F, 0x8000000000000000)},
      {"18446744073709551619", MakeExtended(false, 0x403F, 0x8000000000000002)},
      {"99999999999999999999", MakeExtended(false, 0x4041, 0xAD78EBC5AC620000)},
      {"1e4932", MakeExtended(false, 0x7FFE, 0xD72CB2A95C7EF6CD)},
      {"0e5119", kZero},
      // A zero stays zero however large its exponent.
      {"0e5120", kZero},
      {"-0e5120", kMinusZero},
      {"0.000e" + std::string(62, '9'), kZero},
      {"1e-4950", MakeExtended(false, 0x0000, 0x0000000000000003)},
      {"1e-4951", kZero},
      {"1e-5000", kZero},
      {"-1e-6000", kMinusZero},
      // An exponent past the 64-bit range saturates instead of wrapping around.
      {"1e-99999999999999999999", kZero},
      // Fraction and exponent scale once, 3 × 10^1: dividing by 10 and then
      // multiplying by 100 would give 30 plus one unit.
      {"0.3e2", MakeExtended(false, 0x4003, 0xF000000000000000)},
  };
  for (const ValueCase& c : cases) {
    const TextToRealResult result = Parse(c.text);
    EXPECT_EQ(result.error_position, 0) << c.text;
    EXPECT_EQ(result.value, c.expected) << c.text << ": got " << std::hex << result.value.sign_exponent
                                        << ' ' << result.value.significand;
  }
}

struct ErrorCase {
  std::string text;
  int32_t position;
  fpu::Extended value;  // the digits read before the failure, unsigned and unscaled
};

TEST_F(TextToRealTest, RejectedTokensGiveTheFirstBadPosition) {
  const fpu::Extended twelve = MakeExtended(false, 0x4002, 0xC000000000000000);
  const fpu::Extended one = MakeExtended(false, 0x3FFF, 0x8000000000000000);
  const ErrorCase cases[] = {
      {"", 1, kZero},
      {"+", 2, kZero},
      {"-", 2, kZero},
      {"E", 2, kZero},
      {"1e", 3, one},
      {"1e+", 4, one},
      {"1e-", 4, one},
      {"1ex", 3, one},
      {"1e5x", 4, one},
      {"$10", 1, kZero},
      {"1,5", 2, one},
      {"1_000", 2, one},
      {"abc", 1, kZero},
      {"0x10", 2, kZero},
      {"1.2.3", 4, MakeExtended(false, 0x4002, 0xC000000000000000)},
      {"--5", 2, kZero},
      {"+-5", 2, kZero},
      {"inf", 1, kZero},
      {"nan", 1, kZero},
      {"12abc", 3, twelve},
      {"-12abc", 4, twelve},
      {"-1.2x", 5, twelve},
      {"1 2", 2, one},
      {"1e1e1", 4, one},
      {"1\x80", 2, one},
      {"\xC3\xA9", 1, kZero},
      {"12\xFF", 3, twelve},
      {std::string("1\0", 2), 2, one},
  };
  for (const ErrorCase& c : cases) {
    const TextToRealResult result = Parse(c.text);
    EXPECT_EQ(result.error_position, c.position) << '"' << c.text << '"';
    EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
  }
}

TEST_F(TextToRealTest, AValueBeyondTheRangeTraps) {
  // Up to 5119 the table steps overflow; from 5120 on every non-zero value does too,
  // never becoming an infinity. The fraction digits count against the exponent, and an
  // exponent past the 64-bit range saturates instead of wrapping around to a small one.
  const std::string texts[] = {
      "1e4933", "1e5000", "1e5119", "-1e4933", "0.000000000000000000001e5140", "1e5120", "-1e5120",
      "-7e99999", "0.000000000000000000001e5141", "1e" + std::string(62, '9'), "1e99999999999999999999",
      "1e18446744073709551617"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    test::ExpectFault([&] { Parse(text); }, fpu::kOverflowFlag);
    fpu::FloatingPointSetUp();
  }
}

}  // namespace
}  // namespace sphere::console
