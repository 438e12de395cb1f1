#include "errors/show_error_report.h"

#include "console/stream_output.h"
#include "console/text_stream.h"
#include "errors/format_error_report.h"
#include "errors/io_check.h"
#include "platform/system_calls.h"

namespace sphere::errors {
namespace {

// The most bytes a report converts to: three for each UTF-16 unit.
constexpr int32_t kReportBytesCapacity = 3 * kFilledTextCapacity;

}  // namespace

void ShowErrorReport(const TObject* object, const void* address) {
  const ErrorReportText report = FormatErrorReport(object, address);
  console::FlushOutput(console::StdOut);
  IoCheck();
  // Failed writes are not examined: there is nowhere left to report them.
  const int32_t size = platform::WideCharToMultiByte(platform::kCodePageOem, report.view(), nullptr, 0);
  uint32_t written = 0;
  // Converted into a buffer of fixed size, so that a fault's report allocates nothing.
  uint8_t bytes[kReportBytesCapacity];
  if (size > 0 && size <= kReportBytesCapacity) {
    const int32_t converted = platform::WideCharToMultiByte(platform::kCodePageOem, report.view(), bytes, size);
    if (converted > 0) {
      platform::WriteFile(platform::GetStdHandle(platform::kStdErrorHandle), bytes, static_cast<uint32_t>(converted),
                          written);
    }
  }
  platform::WriteFile(platform::GetStdHandle(platform::kStdErrorHandle), console::kLineEnd, sizeof console::kLineEnd,
                      written);
}

}  // namespace sphere::errors
