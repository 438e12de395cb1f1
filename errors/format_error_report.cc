#include "errors/format_error_report.h"

#include <optional>

#include "errors/message_texts.h"
#include "errors/number_text.h"
#include "platform/module_lookup.h"

namespace sphere::errors {
namespace {

constexpr size_t kFormatCapacity = 256;
constexpr size_t kFileNameLimit = 260;
// Where the program's own image is taken to start when no module holds the address.
constexpr uintptr_t kProgramImageOffset = 0x1000;

}  // namespace

ErrorReportText FormatErrorReport(const TObject* object, const void* address) {
  // Which module holds the address, and where the address lies in it.
  std::optional<platform::Module> module = platform::FindModule(address);
  uintptr_t offset = 0;
  if (module) {
    offset = reinterpret_cast<uintptr_t>(address) - module->base;
  } else {
    module = platform::FindModule(reinterpret_cast<const void*>(&FormatErrorReport));
    if (address != nullptr) offset = reinterpret_cast<uintptr_t>(address) - kProgramImageOffset;
  }
  std::u16string_view file_name = module ? std::u16string_view(module->file_name) : std::u16string_view();
  if (file_name.size() > kFileNameLimit) file_name = file_name.substr(0, kFileNameLimit);

  // The offset's low 32 bits: as many as the report has room for.
  const NumberText offset_text = HexText(offset & 0xFFFFFFFF, 8);

  const auto* error = object->As<Exception>();
  const std::u16string_view message = error != nullptr ? error->MessageText.view() : u"";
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
  return FillPlaceholders(format, {{class_name, class_length}, file_name, offset_text.view(), message, period});
}

}  // namespace sphere::errors
