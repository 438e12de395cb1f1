#include "errors/format_error_report.h"

#include <optional>

#include "errors/message_texts.h"
#include "errors/module_lookup.h"

namespace sphere::errors {
namespace {

constexpr size_t kFormatCapacity = 256;
constexpr size_t kFileNameLimit = 260;
// Where the program's own image is taken to start when no module holds the address.
constexpr uintptr_t kProgramImageOffset = 0x1000;

// Appends to the report, dropping whatever goes beyond its capacity.
void Append(ErrorReportText& report, std::u16string_view text) {
  for (char16_t c : text) {
    if (report.length == kReportCapacity) return;
    report.text[report.length++] = c;
  }
}

}  // namespace

ErrorReportText FormatErrorReport(const TObject* object, const void* address) {
  // Which module holds the address, and where the address lies in it.
  std::optional<Module> module = FindModule(address);
  uintptr_t offset = 0;
  if (module) {
    offset = reinterpret_cast<uintptr_t>(address) - module->base;
  } else {
    module = FindModule(reinterpret_cast<const void*>(&FormatErrorReport));
    if (address != nullptr) offset = reinterpret_cast<uintptr_t>(address) - kProgramImageOffset;
  }
  std::u16string_view file_name = module ? std::u16string_view(module->file_name) : std::u16string_view();
  if (file_name.size() > kFileNameLimit) file_name = file_name.substr(0, kFileNameLimit);

  char16_t offset_text[8];
  for (int i = 7; i >= 0; --i, offset >>= 4) offset_text[i] = u"0123456789ABCDEF"[offset & 0xF];

  const auto* error = dynamic_cast<const Exception*>(object);
  const std::u16string_view message = error != nullptr ? std::u16string_view(error->MessageText) : u"";
  const std::u16string_view period = !message.empty() && message.back() != u'.' ? u"." : u"";

  char16_t class_name[64];
  size_t class_length = 0;
  for (char c : object->ClassName()) {
    if (class_length == std::size(class_name)) break;
    class_name[class_length++] = static_cast<char16_t>(c);
  }

  // The format is loaded into a buffer of its own size, as the string table gives it.
  std::u16string_view format = LoadMessage(MessageId::kReportFormat);
  if (format.size() > kFormatCapacity - 1) format = format.substr(0, kFormatCapacity - 1);
  const std::u16string_view values[] = {
      {class_name, class_length}, file_name, {offset_text, 8}, message, period};
  ErrorReportText report;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && next < std::size(values)) {
      Append(report, values[next++]);
      ++i;
    } else {
      Append(report, format.substr(i, 1));
    }
  }
  return report;
}

}  // namespace sphere::errors
