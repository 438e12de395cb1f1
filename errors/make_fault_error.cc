#include "errors/make_fault_error.h"

#include <initializer_list>
#include <new>
#include <string>
#include <string_view>

#include "errors/error_numbers.h"
#include "errors/fault_numbers.h"
#include "errors/fill_placeholders.h"
#include "errors/message_texts.h"
#include "errors/number_text.h"
#include "errors/signal_error.h"
#include "platform/module_lookup.h"

namespace sphere::errors {
namespace {

// A message from the table with its placeholders filled.
std::u16string FilledMessage(MessageId id, std::initializer_list<std::u16string_view> values) {
  return std::u16string(FillPlaceholders(LoadMessage(id), values).view());
}

std::u16string AccessViolationMessage(const platform::ExceptionRecord& record) {
  // Absolute addresses show all their digits, at least 8.
  const NumberText code_address = HexText(reinterpret_cast<uintptr_t>(record.exception_address), 8);
  const std::u16string_view access =
      LoadMessage(record.parameters[0] == platform::kAccessRead ? MessageId::kAccessRead
                                                                : MessageId::kAccessWrite);
  const NumberText data_address = HexText(record.parameters[1], 8);
  if (const std::optional<platform::Module> module = platform::FindModule(record.exception_address)) {
    return FilledMessage(MessageId::kAccessViolationInModule,
                         {code_address.view(), module->file_name, access, data_address.view()});
  }
  return FilledMessage(MessageId::kAccessViolationNoModule, {code_address.view(), access, data_address.view()});
}

Exception* MakeKind(const platform::ExceptionRecord& record) {
  const uint8_t number = FaultNumber(record.exception_code);
  if (number == 11) return new EAccessViolation(AccessViolationMessage(record));
  if (number == kExternalExceptionNumber) {
    return new EExternalException(
        FilledMessage(MessageId::kExternalException, {HexText(record.exception_code, 1).view()}));
  }
  return MakeMappedError(number);
}

}  // namespace

Exception* MakeFaultError(const platform::ExceptionRecord& record) {
  try {
    Exception* error = MakeKind(record);
    if (auto* external = dynamic_cast<EExternal*>(error)) external->FaultRecord = record;
    return error;
  } catch (const std::bad_alloc&) {
    SignalError(1, record.exception_address);
  }
}

}  // namespace sphere::errors
