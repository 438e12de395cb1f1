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
#include "platform/exception_codes.h"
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

// The code address it is called from: where the top-level handler received an error
// that carries no address of its own.
[[gnu::noinline]] const void* ReceivingAddress() { return __builtin_return_address(0); }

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
    // The program's allocation functions signal their failures at the failing call
    // themselves; one thrown otherwise has no such call, and is placed where it arrived.
    const void* address = ReceivingAddress();
    fpu::FloatingPointSetUp();
    SignalError(1, address);
  } catch (...) {
    // Not the system's own: a fault, with the code Windows gives C++ exceptions.
    platform::ExceptionRecord record;
    record.exception_code = platform::kStatusCppException;
    record.exception_address = ReceivingAddress();
    Report(ErrorFromFault(record), record.exception_address);
  }
}

// Takes errors over until one of them ends the run. An error raised while the previous
// one is reported (a failing flush ahead of the report) replaces it; the second flush
// finds nothing held, so this ends.
[[noreturn]] void TakeOver(std::exception_ptr error) {
  for (;;) {
    try {
      TakeOverOne(error);
    } catch (...) {
      error = std::current_exception();
    }
  }
}

// Processor faults arrive here from the signal handler, on the alternate stack, and
// nothing from here to the exit allocates, locks or throws: the objects are made in
// reserved storage and a raised error is handed on by a call, not thrown. The calls
// left on the path, each async-signal-safe:
// - OnFaultSignal and RecordFromSignal (platform): read the siginfo and ucontext.
// - TakeOverWithoutUnwinding, FloatingPointSetUp, Report.
// - ErrorFromFault: a flag; FloatingPointSetUp (stores into the software unit's state);
//   MakeFaultError: FaultNumber (a table), FindModule (reads the records made by
//   InstallErrorKinds), HexText, LoadMessage and FillPlaceholders (fixed buffers),
//   placement new into ReservedError::kFault, As (reads the object's lineage).
//   A second fault, or no maker: RunError, then EndRun as below.
// - ReportAndEndRun: ShowErrorReport: FormatErrorReport (FindModule, HexText,
//   ClassName, As, FillPlaceholders into its 1024-unit buffer);
//   FlushOutput/DrainBuffer on StdOut's fixed buffer through platform::WriteFile
//   (write(2), poll(2), errno, a thread-local code, SystemErrorFromErrno's table);
//   IoCheck: when the flush failed, SignalError -> RaiseErrorNumber -> PlaceIoError
//   (TakePendingIoError, IoErrorMessages, DecimalText, FillPlaceholders, placement
//   new into ReservedError::kAfterFault) -> RaiseAt -> TakeOverWithoutUnwinding again, whose flush finds
//   nothing held; WideCharToMultiByte (UTF-8 encoding into a fixed buffer),
//   GetStdHandle (fcntl(2)), WriteFile.
// - EndRun: FormatRunErrorLine and WriteRunErrorLine (a fixed line, DrainBuffer,
//   GetStdHandle, WriteFile) when a run-time error is due; the shut-down steps:
//   CloseStream (FlushOutput as above) and RemoveErrorKinds (Release of the premade
//   objects, whose reserved storage TObject's operator delete keeps, and
//   stores to the hooks); platform::ExitProcess (_exit(2)).
[[noreturn]] void TakeOverFault(const platform::ExceptionRecord& record) {
  TakeOverByCall = TakeOverWithoutUnwinding;
  Report(ErrorFromFault(record), record.exception_address);
}

}  // namespace

void TakeOverWithoutUnwinding(TObject* object, const void* address) {
  fpu::FloatingPointSetUp();
  Report(object, address);
}

void RunUnderTopLevelHandler(void (*program)()) {
  // Without the alternate stack a stack overflow could not be reported; everything
  // else still is.
  (void)platform::InstallFaultSignals(TakeOverFault);
  RunUnderTopLevelCatch(program);
}

void RunUnderTopLevelCatch(void (*program)()) {
  try {
    program();
  } catch (...) {
    TakeOver(std::current_exception());
  }
  // A program that returns ends as the normal end does.
  EndRun(0);
}

}  // namespace sphere::errors
