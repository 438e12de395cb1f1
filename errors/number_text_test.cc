/*
 * Checks DecimalText and HexText against tables of exact expected texts, chosen around zero, the
 * sign, the ends of the ranges and the minimum digit count.
 */
#include "errors/number_text.h"

#include <climits>

#include <gtest/gtest.h>

namespace sphere::errors {
namespace {

TEST(DecimalText, SignedWithoutPaddingOverTheWholeRange) {
  const struct {
    int32_t value;
    std::u16string_view text;
  } cases[] = {
      {0, u"0"},         {7, u"7"},         {105, u"105"},
      {-1, u"-1"},       {300, u"300"},     {INT32_MAX, u"2147483647"},
      {INT32_MIN, u"-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalText(c.value).view(), c.text) << c.value;
}

// The minimum only adds zeros: 0xABC with 8 gives 00000ABC, while 0x7FFF12345678 with 8 keeps its
// twelve digits, because HexText goes on until the value is used up.
TEST(HexText, UpperCaseZeroFilledToTheMinimumAndNeverCut) {
  const struct {
    uint64_t value;
    int min_digits;
    std::u16string_view text;
  } cases[] = {
      {0, 1, u"0"},
      {0, 8, u"00000000"},
      {0xABC, 8, u"00000ABC"},
      {0xC0000135, 1, u"C0000135"},
      {0xC0000135, 8, u"C0000135"},
      {0x7FFF12345678, 8, u"7FFF12345678"},
      {0xFEDCBA9876543210, 8, u"FEDCBA9876543210"},
      {0xFFFFFFFFFFFFFFFF, 1, u"FFFFFFFFFFFFFFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexText(c.value, c.min_digits).view(), c.text) << c.value;
}

}  // namespace
}  // namespace sphere::errors
