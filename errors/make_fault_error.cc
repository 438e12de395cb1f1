/*
 * Turns an operating-system fault record into an error object in the storage reserved for faults.
 * FaultNumber picks the kind: access violations and external exceptions get a message built from
 * the record, while the other numbers go to PlaceMappedError. MakeFaultError then copies the
 * record into the object.
 */
#include "errors/make_fault_error.h"

#include <initializer_list>
#include <optional>
#include <string_view>

#include "errors/error_numbers.h"
#include "errors/fault_numbers.h"
#include "errors/fill_placeholders.h"
#include "errors/message_texts.h"
#include "errors/number_text.h"
#include "errors/reserved_errors.h"
#include "platform/module_lookup.h"

namespace sphere::errors {
namespace {

FilledText AccessViolationMessage(const platform::ExceptionRecord& record) {
  // Absolute addresses show all their digits, at least 8.
  const NumberText code_address = HexText(reinterpret_cast<uintptr_t>(record.exception_address), 8);
  // Only kAccessRead reads as "Read"; any other value, such as 8 for an instruction fetch, reads
  // as "Write".
  const std::u16string_view access =
      LoadMessage(record.parameters[0] == platform::kAccessRead ? MessageId::kAccessRead
                                                                : MessageId::kAccessWrite);
  const NumberText data_address = HexText(record.parameters[1], 8);
  if (const std::optional<platform::Module> module = platform::FindModule(record.exception_address)) {
    return FillPlaceholders(LoadMessage(MessageId::kAccessViolationInModule),
                            {code_address.view(), module->file_name, access, data_address.view()});
  }
  return FillPlaceholders(LoadMessage(MessageId::kAccessViolationNoModule),
                          {code_address.view(), access, data_address.view()});
}

Exception* PlaceKind(const platform::ExceptionRecord& record) {
  constexpr ReservedError kSlot = ReservedError::kFault;
  const uint8_t number = FaultNumber(record.exception_code);
  // The filled text is a temporary that lives until the return expression ends, so its view holds
  // while PlaceError runs.
  if (number == 11) return PlaceError<EAccessViolation>(kSlot, AccessViolationMessage(record).view());
  if (number == kExternalExceptionNumber) {
    // One digit at least, so the code shows without leading zeros: 0x0EEDFADE gives "EEDFADE".
    return PlaceError<EExternalException>(
        kSlot,
        FillPlaceholders(LoadMessage(MessageId::kExternalException), {HexText(record.exception_code, 1).view()})
            .view());
  }
  return PlaceMappedError(number, kSlot);
}

}  // namespace

Exception* MakeFaultError(const platform::ExceptionRecord& record) {
  Exception* error = PlaceKind(record);
  // The record goes only into kinds derived from EExternal; for others As gives null and the
  // object is returned without one.
  if (auto* external = error->As<EExternal>()) external->FaultRecord = record;
  return error;
}

}  // namespace sphere::errors
