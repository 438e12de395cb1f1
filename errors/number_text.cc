#include "errors/number_text.h"

namespace sphere::errors {

std::u16string DecimalText(int32_t value) {
  // Through 64 bits, so that the most negative value has a magnitude too.
  const int64_t wide = value;
  uint64_t magnitude = static_cast<uint64_t>(wide < 0 ? -wide : wide);
  char16_t digits[12];
  int start = 12;
  do {
    digits[--start] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--start] = u'-';
  return std::u16string(digits + start, digits + 12);
}

std::u16string HexText(uint64_t value, int min_digits) {
  char16_t digits[16];
  int start = 16;
  do {
    digits[--start] = u"0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  std::u16string text;
  if (16 - start < min_digits) text.assign(static_cast<size_t>(min_digits - (16 - start)), u'0');
  text.append(digits + start, digits + 16);
  return text;
}

}  // namespace sphere::errors
