/*
 * Converts UTF-16 to UTF-8 and back without ever rejecting input: what has no valid form becomes
 * '?' or an escaped byte. Utf8Length and EncodeUtf8 step through the text alike, with DecodeAt and
 * EncodedLength, so the first counts exactly the bytes the second writes when both get the same
 * lone value. DecodeUtf8 runs the other way over DecodeSequenceAt and stops at a capacity counted
 * in units. No state is kept between calls.
 */
#include "platform/posix/utf8.h"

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
  // Pairs are tested before escapes, so a low half in U+DC80..U+DCFF stays part of its pair: D800
  // DCFF is U+100FF, not '?' and a raw byte.
  if (IsHighSurrogate(unit) && index + 1 < text.size() && IsLowSurrogate(text[index + 1])) {
    // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    const uint32_t value = 0x10000 + ((uint32_t{unit} - 0xD800) << 10) + (uint32_t{text[index + 1]} - 0xDC00);
    return {value, 2, false};
  }
  if (lone == LoneSurrogates::kEscapedBytes && unit >= kEscapedByteBase + 0x80 && unit <= kEscapedByteBase + 0xFF) {
    return {uint32_t{unit} - kEscapedByteBase, 1, true};
  }
  // Takes one unit only, so what follows is decoded afresh: D800 D800 DC00 gives '?' and then
  // U+10000.
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) return {'?', 1, false};
  return {unit, 1, false};
}

uint32_t EncodedLength(const CodePoint& point) {
  // The flag has to count here: an escaped 0xE9 would otherwise measure two bytes and go out as C3
  // A9.
  if (point.byte || point.value < 0x80) return 1;
  if (point.value < 0x800) return 2;
  if (point.value < 0x10000) return 3;
  return 4;
}

// The valid UTF-8 sequence at bytes[index] as its code point and length; length 0 when
// the byte there starts none.
struct Decoded {
  uint32_t code_point;
  size_t length;
};

Decoded DecodeSequenceAt(std::string_view bytes, size_t index) {
  const auto lead = static_cast<uint8_t>(bytes[index]);
  size_t length = 0;
  uint32_t code_point = 0;
  // Smallest code point that needs this length; E0 80 AF yields 0x2F, below 0x800, and is refused
  // as overlong.
  uint32_t minimum = 0;
  if (lead < 0x80) {
    length = 1, code_point = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07, minimum = 0x10000;
  }
  // Checked before the loop so that no trail byte is read past the end; a lead that matched no
  // range still has length 0.
  bool valid = length > 0 && index + length <= bytes.size();
  for (size_t trail_index = 1; valid && trail_index < length; ++trail_index) {
    const auto trail = static_cast<uint8_t>(bytes[index + trail_index]);
    valid = (trail & 0xC0) == 0x80;
    code_point = (code_point << 6) | (trail & 0x3F);
  }
  // Refuses ED A0 80, which yields 0xD800, and F4 90 80 80, which yields 0x110000.
  valid = valid && code_point >= minimum && code_point <= 0x10FFFF && !(code_point >= 0xD800 && code_point <= 0xDFFF);
  return valid ? Decoded{code_point, length} : Decoded{0, 0};
}

}  // namespace

uint64_t Utf8Length(std::u16string_view text, LoneSurrogates lone) {
  // The program's own texts are ASCII: one byte a unit, counted before any decoding.
  size_t index = 0;
  while (index < text.size() && text[index] < 0x80) ++index;
  uint64_t length = index;
  while (index < text.size()) {
    const CodePoint point = DecodeAt(text, index, lone);
    length += EncodedLength(point);
    index += point.units;
  }
  return length;
}

uint64_t EncodeUtf8(std::u16string_view text, uint8_t* out, LoneSurrogates lone) {
  const uint8_t* const start = out;
  size_t index = 0;
  for (; index < text.size() && text[index] < 0x80; ++index) *out++ = static_cast<uint8_t>(text[index]);
  while (index < text.size()) {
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
      // U+20AC splits into 2, 0x02 and 0x2C, giving E2 82 AC.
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
  return static_cast<uint64_t>(out - start);
}

// No byte yields more than one unit, so a capacity of bytes.size() always holds the whole result.
size_t DecodeUtf8(std::string_view bytes, char16_t* out, size_t capacity) {
  size_t index = 0;
  for (; index < bytes.size() && index < capacity && static_cast<uint8_t>(bytes[index]) < 0x80; ++index) {
    out[index] = static_cast<char16_t>(bytes[index]);  // ASCII, as file names mostly are
  }
  size_t written = index;
  while (index < bytes.size() && written < capacity) {
    const Decoded decoded = DecodeSequenceAt(bytes, index);
    // Escapes one byte and retries at the next, so E2 41 becomes U+DCE2 and 'A'.
    if (decoded.length == 0) {
      out[written++] = static_cast<char16_t>(kEscapedByteBase + static_cast<uint8_t>(bytes[index]));
      ++index;
      continue;
    }
    if (decoded.code_point >= 0x10000) {
      // Ends the output here instead of skipping ahead, so the result is always an unbroken
      // prefix.
      if (capacity - written < 2) break;
      // For U+1F600 above is 0xF600: the high half is 0xD800 + 0x3D, the low half 0xDC00 + 0x200.
      const uint32_t above = decoded.code_point - 0x10000;
      out[written++] = static_cast<char16_t>(0xD800 + (above >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 + (above & 0x3FF));
    } else {
      out[written++] = static_cast<char16_t>(decoded.code_point);
    }
    index += decoded.length;
  }
  return written;
}

}  // namespace sphere::platform
