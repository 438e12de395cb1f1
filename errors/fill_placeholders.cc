#include "errors/fill_placeholders.h"

namespace sphere::errors {
namespace {

// Appends text, dropping whatever goes beyond the capacity.
void Append(FilledText& filled, std::u16string_view text) {
  for (char16_t c : text) {
    if (filled.length == kFilledTextCapacity) return;
    filled.text[filled.length++] = c;
  }
}

}  // namespace

FilledText FillPlaceholders(std::u16string_view format, std::initializer_list<std::u16string_view> values) {
  FilledText filled;
  auto next = values.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && next != values.end()) {
      Append(filled, *next++);
      ++i;
    } else {
      Append(filled, format.substr(i, 1));
    }
  }
  return filled;
}

}  // namespace sphere::errors
