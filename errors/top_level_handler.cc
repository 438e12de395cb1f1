#include "errors/top_level_handler.h"

#include <exception>
#include <new>

#include "errors/end_run.h"
#include "errors/error_from_fault.h"
#include "errors/raise_at.h"
#include "errors/report_hook.h"
#include "errors/run_error.h"
#include "errors/signal_error.h"
#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"
#include "platform/fault_signals.h"

namespace sphere::errors {
namespace {

// The run-time error of an error object that reaches the top level with no report hook.
constexpr int32_t kRunErrorUnreported = 217;

// Reports an error object; never returns.
[[noreturn]] void Report(TObject* object, const void* address) {
  if (ReportHook != nullptr) ReportHook(object, address);
  RunError(kRunErrorUnreported, address);
}

// Takes one error over: the floating-point reset, then its object and address.
[[noreturn]] void TakeOverOne(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const RaisedError& raised) {
    fpu::FloatingPointSetUp();
    Report(raised.object, raised.address);
  } catch (const fpu::FloatingPointFault& fault) {
    const platform::ExceptionRecord record = FaultRecordOf(fault);
    Report(ErrorFromFault(record), record.exception_address);
  } catch (const std::bad_alloc&) {
    fpu::FloatingPointSetUp();
    SignalError(1, nullptr);
  }
}

// Takes errors over until one of them ends the run. An error raised while the previous
// one is reported (a failing flush ahead of the report) replaces it.
[[noreturn]] void TakeOver(std::exception_ptr error) {
  for (;;) {
    try {
      TakeOverOne(error);
    } catch (...) {
      error = std::current_exception();
    }
  }
}

// Processor faults arrive here from the signal handler, on the alternate stack; no C++
// exception leaves this function.
[[noreturn]] void TakeOverFault(const platform::ExceptionRecord& record) {
  try {
    Report(ErrorFromFault(record), record.exception_address);
  } catch (...) {
    TakeOver(std::current_exception());
  }
}

}  // namespace

void RunUnderTopLevelHandler(void (*program)()) {
  // Without the alternate stack a stack overflow could not be reported; everything
  // else still is.
  (void)platform::InstallFaultSignals(TakeOverFault);
  try {
    program();
  } catch (...) {
    TakeOver(std::current_exception());
  }
  // A program that returns ends as the normal end does.
  EndRun(0);
}

}  // namespace sphere::errors
