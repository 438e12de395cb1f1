// UTF-8 to and from UTF-16: text bound for the standard handles, and file names.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string_view>

namespace sphere::platform {

// A byte 0x80..0xFF that is no part of valid UTF-8 travels in UTF-16 as the lone
// surrogate U+DC00 + byte (U+DC80..U+DCFF), so that a file name's bytes survive the
// round trip.
inline constexpr char16_t kEscapedByteBase = 0xDC00;

// What an unpaired surrogate becomes.
enum class LoneSurrogates {
  kQuestionMark,  // always "?"
  kEscapedBytes,  // U+DC80..U+DCFF the byte 0x80..0xFF it stands for; any other one "?"
};

// The UTF-8 length of text; an unpaired surrogate counts as the one byte it becomes.
// 64-bit so that three bytes per unit cannot overflow on a 32-bit build.
uint64_t Utf8Length(std::u16string_view text, LoneSurrogates lone = LoneSurrogates::kQuestionMark);
// The most UTF-8 bytes one UTF-16 unit takes (a pair's four bytes are two a unit).
inline constexpr size_t kMaxUtf8BytesPerUnit = 3;

// Writes the UTF-8 form of text to out, which holds Utf8Length(text, lone) bytes, and
// returns how many it wrote; an unpaired surrogate becomes what lone says.
uint64_t EncodeUtf8(std::u16string_view text, uint8_t* out, LoneSurrogates lone = LoneSurrogates::kQuestionMark);

// Writes the UTF-16 form of bytes read as UTF-8 to out, at most capacity units, and
// returns how many it wrote; every byte that starts no valid sequence (an overlong form,
// an encoded surrogate, a cut sequence) is escaped as U+DC00 + byte. A pair that would
// not fit whole is left out. Allocates nothing.
size_t DecodeUtf8(std::string_view bytes, char16_t* out, size_t capacity);

}  // namespace sphere::platform
