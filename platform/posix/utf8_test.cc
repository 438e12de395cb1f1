#include "platform/posix/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sphere::platform {
namespace {

struct Utf8Case {
  std::u16string text;
  std::string expected;
};

std::string Encode(std::u16string_view text, LoneSurrogates lone = LoneSurrogates::kQuestionMark) {
  std::vector<uint8_t> out(Utf8Length(text, lone) + 1, 0xEE);  // one guard byte past the end
  EncodeUtf8(text, out.data(), lone);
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

// A file name's bytes that were no UTF-8 come as U+DC80..U+DCFF and go back out as
// those bytes; every other lone surrogate, and every pair, is encoded as before.
TEST(Utf8, EscapedBytesGoBackOutAsTheBytesTheyStandFor) {
  const Utf8Case cases[] = {
      {std::u16string{u's', char16_t{0xDC80}, u'x', char16_t{0xDCFF}}, "s\x80x\xFF"},
      {std::u16string{u'p', char16_t{0xDCE9}, u'r'}, "p\xE9r"},
      {std::u16string{char16_t{0xDC7F}, char16_t{0xDD00}, char16_t{0xDC00}}, "???"},  // just outside
      {std::u16string{char16_t{0xD800}, char16_t{0xDCFF}}, "\xF0\x90\x83\xBF"},  // a pair stays a pair
      {std::u16string{char16_t{0xD800}, u'x'}, "?x"},
      {u"r\u00E9\u20AC", "r\xC3\xA9\xE2\x82\xAC"},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(Utf8Length(c.text, LoneSurrogates::kEscapedBytes), c.expected.size()) << c.expected;
    EXPECT_EQ(Encode(c.text, LoneSurrogates::kEscapedBytes), c.expected);
  }
  // Text of the program keeps every lone surrogate a "?".
  EXPECT_EQ(Encode(std::u16string{u'p', char16_t{0xDCE9}, u'r'}), "p?r");
}

// Any bytes, UTF-8 or not, come back unchanged through DecodeUtf8 and the escaping
// encoder; the UTF-16 between shows which bytes were escaped.
TEST(Utf8, DecodedBytesRoundTripThroughTheEscape) {
  const struct {
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"", u""},
      {"plain", u"plain"},
      {"sph\xc3\xa9re \xe2\x82\xac \xf0\x9f\x98\x80", u"sph\u00E9re \u20AC \U0001F600"},
      {"sph\xe9re\xff", std::u16string{u's', u'p', u'h', char16_t{0xDCE9}, u'r', u'e', char16_t{0xDCFF}}},
      // An encoded surrogate, overlong forms of "/" in two and three bytes, a code point
      // above U+10FFFF, a cut sequence.
      {"s\xed\xa0\x80z", std::u16string{u's', char16_t{0xDCED}, char16_t{0xDCA0}, char16_t{0xDC80}, u'z'}},
      {"\xc0\xaf", std::u16string{char16_t{0xDCC0}, char16_t{0xDCAF}}},
      {"\xe0\x80\xaf", std::u16string{char16_t{0xDCE0}, char16_t{0xDC80}, char16_t{0xDCAF}}},
      {"\xf4\x90\x80\x80", std::u16string{char16_t{0xDCF4}, char16_t{0xDC90}, char16_t{0xDC80}, char16_t{0xDC80}}},
      {"\xe2\x82", std::u16string{char16_t{0xDCE2}, char16_t{0xDC82}}},
  };
  for (const auto& c : cases) {
    std::u16string units(c.bytes.size(), u'\0');
    units.resize(DecodeUtf8(c.bytes, units.data(), units.size()));
    EXPECT_EQ(units, c.units) << c.bytes;
    EXPECT_EQ(Encode(units, LoneSurrogates::kEscapedBytes), c.bytes);
  }
}

// A full buffer cuts the text: escaped bytes and single units up to the last unit, a
// surrogate pair only whole.
TEST(Utf8, DecodingStopsAtTheCapacity) {
  const struct {
    std::string bytes;
    size_t capacity;
    std::u16string units;
  } cases[] = {
      {"sphere", 3, u"sph"},
      {"a\xe9" "b", 2, std::u16string{u'a', char16_t{0xDCE9}}},
      {"ab\xf0\x9f\x98\x80", 3, u"ab"},  // no room for the pair's second unit
      {"ab\xf0\x9f\x98\x80", 4, u"ab\U0001F600"},
      {"abc", 0, u""},
  };
  for (const auto& c : cases) {
    std::u16string units(8, u'#');
    units.resize(DecodeUtf8(c.bytes, units.data(), c.capacity));
    EXPECT_EQ(units, c.units) << c.bytes << " in " << c.capacity;
  }
}

}  // namespace
}  // namespace sphere::platform
