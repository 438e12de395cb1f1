// Numbers written as text digit by digit, for filling message placeholders.
#pragma once

#include <cstdint>
#include <string>

namespace sphere::errors {

// Signed decimal, no leading zeros or blanks: "-1", "0", "105".
std::u16string DecimalText(int32_t value);

// Upper-case hexadecimal without prefix, with leading zeros up to min_digits and
// every significant digit beyond them: never cut.
std::u16string HexText(uint64_t value, int min_digits);

}  // namespace sphere::errors
