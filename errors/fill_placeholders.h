// Filling the placeholders of a message text with texts taken literally, in place, so
// that the fault path can build its texts without allocating.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "errors/fixed_text.h"

namespace sphere::errors {

// The most characters a filled text holds; the report is cut there.
inline constexpr int32_t kFilledTextCapacity = 1024;

// A filled message text.
using FilledText = FixedText<kFilledTextCapacity>;

// Replaces each placeholder of format ('%' and the character after it), in order, with
// the next of values, inserted as it is: a value holding "%s" or "%n" is never read as a
// format. Placeholders beyond the last value stay as they stand. Whatever goes beyond
// kFilledTextCapacity is dropped.
FilledText FillPlaceholders(std::u16string_view format, std::initializer_list<std::u16string_view> values);

}  // namespace sphere::errors
