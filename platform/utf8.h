// UTF-16 to UTF-8 conversion for text bound for the standard handles.
#pragma once

#include <cstdint>
#include <string_view>

namespace sphere::platform {

// The UTF-8 length of text; an unpaired surrogate counts as one "?". 64-bit so that
// three bytes per unit cannot overflow on a 32-bit build.
uint64_t Utf8Length(std::u16string_view text);
// Writes the UTF-8 form of text to out, which holds Utf8Length(text) bytes; an
// unpaired surrogate becomes "?".
void EncodeUtf8(std::u16string_view text, uint8_t* out);

}  // namespace sphere::platform
