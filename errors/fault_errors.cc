#include "errors/fault_errors.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "errors/end_run.h"
#include "errors/error_numbers.h"
#include "errors/message_texts.h"
#include "errors/raising.h"
#include "errors/run_state.h"
#include "fpu/floating_point_unit.h"
#include "platform/exception_codes.h"
#include "platform/module_lookup.h"

namespace sphere::errors {

namespace {

// The run-time error code of a fault whose exception code has no error number of its own.
constexpr uint8_t kRunErrorUnknownFault = 255;

// The row of exception_code; null when it has none.
const FaultNumberRow* RowOf(uint32_t exception_code) {
  for (const FaultNumberRow& row : kFaultNumberRows) {
    if (row.exception_code == exception_code) return &row;
  }
  return nullptr;
}

}  // namespace

uint8_t FaultNumber(uint32_t exception_code) {
  const FaultNumberRow* row = RowOf(exception_code);
  return row ? row->number : kExternalExceptionNumber;
}

// Goes from code to number to run-time error: an access violation gives number 11, then 216. A
// code without a row cannot go through number 22, whose entry is 0, so it has its own value.
uint8_t RunErrorFromFault(uint32_t exception_code) {
  const FaultNumberRow* row = RowOf(exception_code);
  return row ? RunErrorCodes[row->number] : kRunErrorUnknownFault;
}

namespace {

// The Windows code of the exception that a flag stands for. A fault's flag is one of the
// six: the switch's way past them all is never taken.
uint32_t ExceptionCodeOf(fpu::ExceptionFlag flag) {
  switch (flag) {
    case fpu::kInvalidFlag: return platform::kStatusFloatInvalidOperation;
    case fpu::kDenormalFlag: return platform::kStatusFloatDenormalOperand;
    case fpu::kZeroDivideFlag: return platform::kStatusFloatDivideByZero;
    case fpu::kOverflowFlag: return platform::kStatusFloatOverflow;
    case fpu::kUnderflowFlag: return platform::kStatusFloatUnderflow;
    // Leaves the switch for the final return, which also covers a value that matches no case.
    case fpu::kInexactFlag: break;
  }
  return platform::kStatusFloatInexactResult;
}

[[noreturn]] void EndWithFault(const platform::ExceptionRecord& record) {
  EndWithRunError(RunErrorFromFault(record.exception_code), record.exception_address);
}

}  // namespace

// Sets no parameters: only the access violation message reads them, and no flag maps to that code.
platform::ExceptionRecord FaultRecordOf(const fpu::FloatingPointFault& fault) {
  platform::ExceptionRecord record;
  record.exception_code = ExceptionCodeOf(fault.flag);
  record.exception_address = fault.address;
  return record;
}

Exception* ErrorFromFault(const platform::ExceptionRecord& record) {
  // Comes first, so that a fault raised by any later step finds the flag set and ends the run here
  // instead of recursing.
  if (!EnterFaultPath()) EndWithFault(record);
  // The maker must not run with the control word and flags the faulting code left behind.
  fpu::FloatingPointSetUp();
  Exception* error = fault_error_maker != nullptr ? fault_error_maker(record) : nullptr;
  if (error == nullptr) EndWithFault(record);
  return error;
}

namespace {

FilledText AccessViolationMessage(const platform::ExceptionRecord& record) {
  // Absolute addresses show all their digits, at least 8.
  const NumberText code_address = HexText(reinterpret_cast<uintptr_t>(record.exception_address), 8);
  // Anything but a read is worded as a write, so an access value of 8 also shows as one.
  const std::u16string_view access =
      LoadMessage(record.parameters[0] == platform::kAccessRead ? MessageId::kAccessRead
                                                                : MessageId::kAccessWrite);
  const NumberText data_address = HexText(record.parameters[1], 8);
  if (const std::optional<platform::Module> module = platform::FindModule(record.exception_address)) {
    // The values follow the order of the placeholders; this text takes four, the one without a
    // module three.
    return FillPlaceholders(LoadMessage(MessageId::kAccessViolationInModule),
                            {code_address.view(), module->file_name, access, data_address.view()});
  }
  return FillPlaceholders(LoadMessage(MessageId::kAccessViolationNoModule),
                          {code_address.view(), access, data_address.view()});
}

// An EExternal, as every kind a fault stands for is (error_numbers.h checks the rows).
EExternal* PlaceKind(const platform::ExceptionRecord& record) {
  constexpr ReservedError kSlot = ReservedError::kFault;
  const uint8_t number = FaultNumber(record.exception_code);
  if (number == kAccessViolationNumber) return PlaceError<EAccessViolation>(kSlot, AccessViolationMessage(record).view());
  if (number == kExternalExceptionNumber) {
    return PlaceError<EExternalException>(
        kSlot,
        FillPlaceholders(LoadMessage(MessageId::kExternalException), {HexText(record.exception_code, 1).view()})
            .view());
  }
  return static_cast<EExternal*>(PlaceMappedError(number, kSlot));
}

}  // namespace

Exception* MakeFaultError(const platform::ExceptionRecord& record) {
  EExternal* error = PlaceKind(record);
  error->FaultRecord = record;
  return error;
}

}  // namespace sphere::errors
