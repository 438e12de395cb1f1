#include "errors/fault_numbers.h"

#include <array>

#include "fpu/floating_point_fault.h"
#include "platform/fault_signals.h"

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
    {fpu::kStatusFloatDenormalOperand, 9, 206},
    {fpu::kStatusFloatDivideByZero, 7, 200},
    {fpu::kStatusFloatInexactResult, 6, 207},
    {fpu::kStatusFloatInvalidOperation, 6, 207},
    {fpu::kStatusFloatOverflow, 8, 205},
    {platform::kStatusFloatStackCheck, 6, 207},
    {fpu::kStatusFloatUnderflow, 9, 206},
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
  return row ? row->error_number : 22;
}

uint8_t RunErrorFromFault(uint32_t exception_code) {
  const FaultRow* row = RowOf(exception_code);
  return row ? row->run_error_code : 255;
}

}  // namespace sphere::errors
