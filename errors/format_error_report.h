// The text of the report of an unhandled error.
#pragma once

#include <cstdint>
#include <string_view>

#include "errors/error_kinds.h"

namespace sphere::errors {

inline constexpr int32_t kReportCapacity = 1024;

// The report text in a fixed buffer.
struct ErrorReportText {
  char16_t text[kReportCapacity];
  int32_t length = 0;
  // The text as a view.
  std::u16string_view view() const { return {text, static_cast<size_t>(length)}; }
};

// "Exception <class> in module <file> at <offset>.", CR LF, the message and its period,
// CR LF; cut at 1024 characters. The module is the one that holds address.
ErrorReportText FormatErrorReport(const TObject* object, const void* address);

}  // namespace sphere::errors
