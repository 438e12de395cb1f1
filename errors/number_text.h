// Numbers written as text digit by digit, for filling message placeholders; held in
// place, so that the fault path can write them without allocating.
#pragma once

#include <cstdint>
#include <string_view>

namespace sphere::errors {

// The digits of one number.
struct NumberText {
  char16_t text[16];
  int32_t length = 0;
  // The digits as a view.
  std::u16string_view view() const { return {text, static_cast<size_t>(length)}; }
};

// Signed decimal, no leading zeros or blanks: "-1", "0", "105".
NumberText DecimalText(int32_t value);

// Upper-case hexadecimal without prefix, with leading zeros up to min_digits (at most
// 16) and every significant digit beyond them: never cut.
NumberText HexText(uint64_t value, int32_t min_digits);

}  // namespace sphere::errors
