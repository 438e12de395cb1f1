#include "errors/message_texts.h"

#include <gtest/gtest.h>

#include <climits>

namespace sphere::errors {
namespace {

// The report adds the period; a text of its own ending in one would show two. An empty
// text means the table lost a row against MessageId.
TEST(MessageTexts, EveryTextIsPresentAndEndsWithoutAPeriod) {
  for (int id = 0; id < static_cast<int>(MessageId::kCount); ++id) {
    const std::u16string_view text = LoadMessage(static_cast<MessageId>(id));
    ASSERT_FALSE(text.empty()) << "message " << id;
    EXPECT_NE(text.back(), u'.') << "message " << id;
  }
}

TEST(FillPlaceholders, FillsInOrderAndTakesValuesLiterally) {
  EXPECT_EQ(FillPlaceholders(u"at %p in module '%s'. %s of %p", {u"1", u"m", u"Read", u"0"}).view(),
            u"at 1 in module 'm'. Read of 0");
  // A value that looks like a format is text, not a format: nothing is read from it.
  EXPECT_EQ(FillPlaceholders(u"module '%s' at %p", {u"%s%n%p%d", u"00401000"}).view(),
            u"module '%s%n%p%d' at 00401000");
}

TEST(FillPlaceholders, PlaceholdersWithoutAValueStay) {
  EXPECT_EQ(FillPlaceholders(u"External exception %x", {}).view(), u"External exception %x");
  EXPECT_EQ(FillPlaceholders(u"%d and %d", {u"1"}).view(), u"1 and %d");
  EXPECT_EQ(FillPlaceholders(u"ends in %", {u"1"}).view(), u"ends in %");
}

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
