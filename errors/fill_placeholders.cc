#include "errors/fill_placeholders.h"

namespace sphere::errors {

std::u16string FillPlaceholders(std::u16string_view format,
                                std::initializer_list<std::u16string_view> values) {
  std::u16string text;
  auto next = values.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && next != values.end()) {
      text.append(*next++);
      ++i;
    } else {
      text.push_back(format[i]);
    }
  }
  return text;
}

}  // namespace sphere::errors
