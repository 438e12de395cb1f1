#include "errors/number_text.h"

#include <iterator>

namespace sphere::errors {
namespace {

// Moves the digits written from the back of text, text[start] on, to its front.
void MoveToFront(NumberText& number, int32_t start) {
  number.length = static_cast<int32_t>(std::size(number.text)) - start;
  for (int32_t i = 0; i < number.length; ++i) number.text[i] = number.text[start + i];
}

}  // namespace

NumberText DecimalText(int32_t value) {
  NumberText number;
  // Through 64 bits, so that the most negative value has a magnitude too.
  const int64_t wide = value;
  uint64_t magnitude = static_cast<uint64_t>(wide < 0 ? -wide : wide);
  auto start = static_cast<int32_t>(std::size(number.text));
  do {
    number.text[--start] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) number.text[--start] = u'-';
  MoveToFront(number, start);
  return number;
}

NumberText HexText(uint64_t value, int32_t min_digits) {
  NumberText number;
  auto start = static_cast<int32_t>(std::size(number.text));
  const int32_t least_start = start - min_digits;
  do {
    number.text[--start] = u"0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0 || start > least_start);
  MoveToFront(number, start);
  return number;
}

}  // namespace sphere::errors
