// Filling the placeholders of a message text with texts taken literally.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace sphere::errors {

// Replaces each placeholder of format ('%' and the character after it), in order, with
// the next of values, inserted as it is: a value holding "%s" or "%n" is never read as a
// format. Placeholders beyond the last value stay as they stand.
std::u16string FillPlaceholders(std::u16string_view format,
                                std::initializer_list<std::u16string_view> values);

}  // namespace sphere::errors
