/*
 * Scans the format once, left to right; inserted values are not scanned again.
 */
#include "errors/fill_placeholders.h"

namespace sphere::errors {

FilledText FillPlaceholders(std::u16string_view format, std::initializer_list<std::u16string_view> values) {
  FilledText filled;
  auto next = values.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && next != values.end()) {
      filled.Append(*next++);
      // Any character after '%' is skipped, so "%%" uses up a value too.
      ++i;
    } else {
      filled.Append(format.substr(i, 1));
    }
  }
  return filled;
}

}  // namespace sphere::errors
