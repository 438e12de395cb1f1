#include "errors/show_error_report.h"

#include <memory>

#include "console/stream_output.h"
#include "console/text_stream.h"
#include "errors/format_error_report.h"
#include "errors/io_check.h"
#include "platform/system_calls.h"

namespace sphere::errors {

void ShowErrorReport(const TObject* object, const void* address) {
  const ErrorReportText report = FormatErrorReport(object, address);
  console::FlushOutput(console::StdOut);
  IoCheck();
  // Failed writes are not examined: there is nowhere left to report them.
  const int32_t size = platform::WideCharToMultiByte(platform::kCodePageOem, report.view(), nullptr, 0);
  uint32_t written = 0;
  if (size > 0) {
    const std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(size)]);
    const int32_t converted = platform::WideCharToMultiByte(platform::kCodePageOem, report.view(), bytes.get(), size);
    if (converted > 0) {
      platform::WriteFile(platform::GetStdHandle(platform::kStdErrorHandle), bytes.get(),
                          static_cast<uint32_t>(converted), written);
    }
  }
  platform::WriteFile(platform::GetStdHandle(platform::kStdErrorHandle), console::kLineEnd, sizeof console::kLineEnd,
                      written);
}

}  // namespace sphere::errors
