/*
 * Turns a fault into an error object or into the end of the run. A trapped floating-point
 * exception first goes through FaultRecordOf, which puts it in the record form that ErrorFromFault
 * takes. ErrorFromFault then asks the installed maker for the object, at most once until
 * ForgetFaultPath.
 */
#include "errors/error_from_fault.h"

#include "errors/fault_numbers.h"
#include "errors/run_error.h"
#include "fpu/floating_point_unit.h"
#include "platform/exception_codes.h"

namespace sphere::errors {

FaultErrorMakerFunction FaultErrorMaker = nullptr;

namespace {

// Set by the first fault and never cleared: every fault path ends the run.
bool in_fault_path = false;

// The Windows code of the exception that a flag stands for.
uint32_t ExceptionCodeOf(fpu::ExceptionFlag flag) {
  switch (flag) {
    case fpu::kInvalidFlag: return platform::kStatusFloatInvalidOperation;
    case fpu::kDenormalFlag: return platform::kStatusFloatDenormalOperand;
    case fpu::kZeroDivideFlag: return platform::kStatusFloatDivideByZero;
    case fpu::kOverflowFlag: return platform::kStatusFloatOverflow;
    case fpu::kUnderflowFlag: return platform::kStatusFloatUnderflow;
    // Leaves for the return below, which also answers a value outside the enumeration.
    case fpu::kInexactFlag: break;
  }
  return platform::kStatusFloatInexactResult;
}

[[noreturn]] void EndWithFault(const platform::ExceptionRecord& record) {
  RunError(RunErrorFromFault(record.exception_code), record.exception_address);
}

}  // namespace

platform::ExceptionRecord FaultRecordOf(const fpu::FloatingPointFault& fault) {
  platform::ExceptionRecord record;
  record.exception_code = ExceptionCodeOf(fault.flag);
  record.exception_address = fault.address;
  return record;
}

Exception* ErrorFromFault(const platform::ExceptionRecord& record) {
  if (in_fault_path) EndWithFault(record);
  // Set before the reset and the maker run, so that a fault raised in either comes back to the
  // check above and ends the run instead of recursing.
  in_fault_path = true;
  fpu::FloatingPointSetUp();
  Exception* error = FaultErrorMaker != nullptr ? FaultErrorMaker(record) : nullptr;
  if (error == nullptr) EndWithFault(record);
  return error;
}

void ForgetFaultPath() { in_fault_path = false; }

}  // namespace sphere::errors
