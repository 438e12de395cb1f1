/*
 * Measures and writes UTF-8 in two passes: a caller sizes its buffer with Utf8Length, then calls
 * EncodeUtf8 with the same text and the same lone setting. Both walk the text through DecodeAt and
 * EncodedLength, so the measured and written sizes agree. EncodeUtf8 checks no bounds and adds no
 * terminator.
 */
#include "platform/utf8.h"

#include <cstddef>

namespace sphere::platform {

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point starting at text[index] and how many units it takes; an unpaired
// surrogate comes back as '?' or, escaped, as the byte it stands for.
struct CodePoint {
  uint32_t value;
  size_t units;
  bool byte;  // value is one byte to write as it is
};

CodePoint DecodeAt(std::u16string_view text, size_t index, LoneSurrogates lone) {
  const char16_t unit = text[index];
  // The bounds test comes before the look at the next unit, so a high surrogate at the end counts
  // as unpaired.
  if (IsHighSurrogate(unit) && index + 1 < text.size() && IsLowSurrogate(text[index + 1])) {
    // For example, 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    const uint32_t value = 0x10000 + ((uint32_t{unit} - 0xD800) << 10) + (uint32_t{text[index + 1]} - 0xDC00);
    return {value, 2, false};
  }
  // Must precede the general surrogate test below, which would turn these units into '?'.
  if (lone == LoneSurrogates::kEscapedBytes && unit >= 0xDC80 && unit <= 0xDCFF) {
    return {uint32_t{unit} - 0xDC00, 1, true};
  }
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) return {'?', 1, false};
  return {unit, 1, false};
}

uint32_t EncodedLength(const CodePoint& point) {
  // An escaped byte such as 0xE9 has length 1; judged by its value alone it would take 2.
  if (point.byte || point.value < 0x80) return 1;
  if (point.value < 0x800) return 2;
  if (point.value < 0x10000) return 3;
  return 4;
}

}  // namespace

uint64_t Utf8Length(std::u16string_view text, LoneSurrogates lone) {
  uint64_t length = 0;
  for (size_t index = 0; index < text.size();) {
    const CodePoint point = DecodeAt(text, index, lone);
    length += EncodedLength(point);
    index += point.units;
  }
  return length;
}

void EncodeUtf8(std::u16string_view text, uint8_t* out, LoneSurrogates lone) {
  for (size_t index = 0; index < text.size();) {
    const CodePoint point = DecodeAt(text, index, lone);
    const uint32_t v = point.value;
    switch (EncodedLength(point)) {
      case 1:
        *out++ = static_cast<uint8_t>(v);
        break;
      case 2:
        *out++ = static_cast<uint8_t>(0xC0 | (v >> 6));
        *out++ = static_cast<uint8_t>(0x80 | (v & 0x3F));
        break;
      // U+20AC splits into 0x2, 0x02 and 0x2C, giving E2 82 AC.
      case 3:
        *out++ = static_cast<uint8_t>(0xE0 | (v >> 12));
        *out++ = static_cast<uint8_t>(0x80 | ((v >> 6) & 0x3F));
        *out++ = static_cast<uint8_t>(0x80 | (v & 0x3F));
        break;
      default:
        *out++ = static_cast<uint8_t>(0xF0 | (v >> 18));
        *out++ = static_cast<uint8_t>(0x80 | ((v >> 12) & 0x3F));
        *out++ = static_cast<uint8_t>(0x80 | ((v >> 6) & 0x3F));
        *out++ = static_cast<uint8_t>(0x80 | (v & 0x3F));
        break;
    }
    index += point.units;
  }
}

}  // namespace sphere::platform
