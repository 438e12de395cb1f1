// UTF-16 to UTF-8 conversion for text bound for the standard handles.
#pragma once

#include <cstdint>
#include <string_view>

namespace sphere::platform {

// What an unpaired surrogate becomes.
enum class LoneSurrogates {
  kQuestionMark,  // always "?"
  kEscapedBytes,  // U+DC80..U+DCFF the byte 0x80..0xFF it stands for (a file name's byte
                  // that was no UTF-8); any other one "?"
};

// The UTF-8 length of text; an unpaired surrogate counts as the one byte it becomes.
// 64-bit so that three bytes per unit cannot overflow on a 32-bit build.
uint64_t Utf8Length(std::u16string_view text, LoneSurrogates lone = LoneSurrogates::kQuestionMark);
// Writes the UTF-8 form of text to out, which holds Utf8Length(text, lone) bytes; an
// unpaired surrogate becomes what lone says.
void EncodeUtf8(std::u16string_view text, uint8_t* out, LoneSurrogates lone = LoneSurrogates::kQuestionMark);

}  // namespace sphere::platform
