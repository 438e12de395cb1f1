#include "errors/error_from_fault.h"

#include "errors/fault_numbers.h"
#include "errors/run_error.h"
#include "fpu/floating_point_unit.h"

namespace sphere::errors {

FaultErrorMakerFunction FaultErrorMaker = nullptr;

namespace {

// Set by the first fault and never cleared: every fault path ends the run.
bool in_fault_path = false;

[[noreturn]] void EndWithFault(const platform::ExceptionRecord& record) {
  RunError(RunErrorFromFault(record.exception_code), record.exception_address);
}

}  // namespace

platform::ExceptionRecord FaultRecordOf(const fpu::FloatingPointFault& fault) {
  platform::ExceptionRecord record;
  record.exception_code = fault.exception_code;
  record.exception_address = fault.address;
  return record;
}

Exception* ErrorFromFault(const platform::ExceptionRecord& record) {
  if (in_fault_path) EndWithFault(record);
  in_fault_path = true;
  fpu::FloatingPointSetUp();
  Exception* error = FaultErrorMaker != nullptr ? FaultErrorMaker(record) : nullptr;
  if (error == nullptr) EndWithFault(record);
  return error;
}

}  // namespace sphere::errors
