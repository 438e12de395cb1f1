#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sphere::platform {
namespace {

struct Utf8Case {
  std::u16string text;
  std::string expected;
};

std::string Encode(std::u16string_view text) {
  std::vector<uint8_t> out(Utf8Length(text) + 1, 0xEE);  // one guard byte past the end
  EncodeUtf8(text, out.data());
  EXPECT_EQ(out.back(), 0xEE) << "wrote past the measured length";
  return std::string(out.begin(), out.end() - 1);
}

TEST(Utf8, EncodesEveryLengthClassAndReplacesUnpairedSurrogates) {
  const Utf8Case cases[] = {
      {u"", ""},
      {u"zadejte r:", "zadejte r:"},
      {u"\u007F\u0080", "\x7F\xC2\x80"},                          // the 1/2-byte boundary
      {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},                  // the 2/3-byte boundary
      {u"pol\u00F5mer \u20AC", "pol\xC3\xB5mer \xE2\x82\xAC"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},  // surrogate pairs
      {std::u16string{char16_t{0xD800}, u'x'}, "?x"},               // high, then no low
      {std::u16string{u'x', char16_t{0xDBFF}}, "x?"},               // high at the end
      {std::u16string{char16_t{0xDC00}, u'x'}, "?x"},               // low without high
      {std::u16string{char16_t{0xDC00}, char16_t{0xD800}}, "??"},   // pair in the wrong order
      {std::u16string{char16_t{0xD800}, char16_t{0xD800}, char16_t{0xDC00}}, "?\xF0\x90\x80\x80"},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(Utf8Length(c.text), c.expected.size()) << c.expected;
    EXPECT_EQ(Encode(c.text), c.expected);
  }
}

}  // namespace
}  // namespace sphere::platform
