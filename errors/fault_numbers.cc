/*
 * Looks up an exception code in one constant table that serves both public functions; they differ
 * in the column they return and in the fallback for a code without a row.
 */
#include "errors/fault_numbers.h"

#include <array>

#include "errors/error_numbers.h"
#include "platform/exception_codes.h"

namespace sphere::errors {
namespace {

struct FaultRow {
  uint32_t exception_code;
  // Can't be derived from the run-time code: both divisions by zero give 200, but 7 for floats and
  // 3 for integers.
  uint8_t error_number;
  uint8_t run_error_code;
};

// The size must equal the number of rows: with fewer, the rest would be zero-filled and exception
// code 0 would match one.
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

}  // namespace sphere::errors
