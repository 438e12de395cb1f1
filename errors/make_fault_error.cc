#include "errors/make_fault_error.h"

#include <new>

#include "errors/error_numbers.h"
#include "errors/fault_numbers.h"
#include "errors/fill_placeholders.h"
#include "errors/message_texts.h"
#include "errors/module_lookup.h"
#include "errors/number_text.h"
#include "errors/signal_error.h"

namespace sphere::errors {
namespace {

// Absolute addresses show all their digits, at least 8.
std::u16string AddressText(uintptr_t address) { return HexText(address, 8); }

std::u16string AccessViolationMessage(const platform::ExceptionRecord& record) {
  const std::u16string code_address =
      AddressText(reinterpret_cast<uintptr_t>(record.exception_address));
  const std::u16string_view access =
      LoadMessage(record.parameters[0] == platform::kAccessRead ? MessageId::kAccessRead
                                                                : MessageId::kAccessWrite);
  const std::u16string data_address = AddressText(record.parameters[1]);
  if (const std::optional<Module> module = FindModule(record.exception_address)) {
    return FillPlaceholders(LoadMessage(MessageId::kAccessViolationInModule),
                            {code_address, module->file_name, access, data_address});
  }
  return FillPlaceholders(LoadMessage(MessageId::kAccessViolationNoModule),
                          {code_address, access, data_address});
}

Exception* MakeKind(const platform::ExceptionRecord& record) {
  const uint8_t number = FaultNumber(record.exception_code);
  if (number == 11) return new EAccessViolation(AccessViolationMessage(record));
  if (number >= kFirstMappedErrorNumber && number <= 21) {
    const ErrorKind& kind = ErrorKindMap[number - kFirstMappedErrorNumber];
    return kind.make(std::u16string(LoadMessage(kind.message)));
  }
  return new EExternalException(FillPlaceholders(LoadMessage(MessageId::kExternalException),
                                                 {HexText(record.exception_code, 1)}));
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
