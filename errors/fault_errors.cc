#include "errors/fault_errors.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "errors/end_run.h"
#include "errors/error_machinery.h"
#include "errors/message_texts.h"
#include "errors/raising.h"
#include "fpu/floating_point_unit.h"
#include "platform/exception_codes.h"
#include "platform/module_lookup.h"

namespace sphere::errors {

namespace {

struct FaultRow {
  uint32_t exception_code;
  uint8_t error_number;
  uint8_t run_error_code;
};

constexpr std::array<FaultRow, 14> kFaultRows = {{
    {platform::kStatusAccessViolation, 11, 216},
    {platform::kStatusArrayBoundsExceeded, 4, 201},
    {platform::kStatusFloatDenormalOperand, 9, 206},
    {platform::kStatusFloatDivideByZero, 7, 200},
    {platform::kStatusFloatInexactResult, 6, 207},
    {platform::kStatusFloatInvalidOperation, 6, 207},
    {platform::kStatusFloatOverflow, 8, 205},
    {platform::kStatusFloatStackCheck, 6, 207},
    {platform::kStatusFloatUnderflow, 9, 206},
    {platform::kStatusIntegerDivideByZero, 3, 200},
    {platform::kStatusIntegerOverflow, 5, 215},
    {platform::kStatusPrivilegedInstruction, 12, 218},
    {platform::kStatusStackOverflow, 14, 202},
    {platform::kStatusControlCExit, 13, 217},
}};

const FaultRow* RowOf(uint32_t exception_code) {
  for (const FaultRow& row : kFaultRows) {
    if (row.exception_code == exception_code) return &row;
  }
  return nullptr;
}

}  // namespace

uint8_t FaultNumber(uint32_t exception_code) {
  const FaultRow* row = RowOf(exception_code);
  return row ? row->error_number : kExternalExceptionNumber;
}

uint8_t RunErrorFromFault(uint32_t exception_code) {
  const FaultRow* row = RowOf(exception_code);
  return row ? row->run_error_code : 255;
}

namespace {

// The Windows code of the exception that a flag stands for.
uint32_t ExceptionCodeOf(fpu::ExceptionFlag flag) {
  switch (flag) {
    case fpu::kInvalidFlag: return platform::kStatusFloatInvalidOperation;
    case fpu::kDenormalFlag: return platform::kStatusFloatDenormalOperand;
    case fpu::kZeroDivideFlag: return platform::kStatusFloatDivideByZero;
    case fpu::kOverflowFlag: return platform::kStatusFloatOverflow;
    case fpu::kUnderflowFlag: return platform::kStatusFloatUnderflow;
    case fpu::kInexactFlag: break;
  }
  return platform::kStatusFloatInexactResult;
}

[[noreturn]] void EndWithFault(const platform::ExceptionRecord& record) {
  EndWithRunError(RunErrorFromFault(record.exception_code), record.exception_address);
}

}  // namespace

platform::ExceptionRecord FaultRecordOf(const fpu::FloatingPointFault& fault) {
  platform::ExceptionRecord record;
  record.exception_code = ExceptionCodeOf(fault.flag);
  record.exception_address = fault.address;
  return record;
}

Exception* ErrorFromFault(const platform::ExceptionRecord& record) {
  if (!EnterFaultPath()) EndWithFault(record);
  fpu::FloatingPointSetUp();
  Exception* error = fault_error_maker != nullptr ? fault_error_maker(record) : nullptr;
  if (error == nullptr) EndWithFault(record);
  return error;
}

namespace {

FilledText AccessViolationMessage(const platform::ExceptionRecord& record) {
  // Absolute addresses show all their digits, at least 8.
  const NumberText code_address = HexText(reinterpret_cast<uintptr_t>(record.exception_address), 8);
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
  if (number == kAccessViolationNumber) return PlaceError<EAccessViolation>(kSlot, AccessViolationMessage(record).view());
  if (number == kExternalExceptionNumber) {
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
  if (auto* external = error->As<EExternal>()) external->FaultRecord = record;
  return error;
}

}  // namespace sphere::errors
