#include "errors/error_machinery.h"

#include <algorithm>
#include <array>

#include "errors/error_machinery_testing.h"
#include "errors/fault_errors.h"
#include "errors/message_texts.h"
#include "errors/raising.h"
#include "errors/top_level_handler.h"
#include "platform/module_lookup.h"

namespace sphere::errors {

ErrorHookFunction ErrorHook = nullptr;
ReportHookFunction ReportHook = nullptr;
FaultErrorMakerFunction fault_error_maker = nullptr;
TakeOverByCallFunction take_over_by_call = nullptr;

namespace {

// Set by the first fault and never cleared within a run: every fault path ends the run.
bool in_fault_path = false;

// A run takes over its error and, at most, the error of its report's failing flush,
// whose report then finds nothing left to flush; a fault's objects live in reserved
// storage and are taken over by a call.
constexpr size_t kMaxTakenOver = 2;
// The error objects the top-level handler received by a throw this run, oldest first.
std::array<TObject*, kMaxTakenOver> taken_over{};
size_t taken_over_count = 0;

template <class Kind>
void Release(Kind*& premade) {
  if (premade == nullptr) return;
  premade->FreeAllowed = true;
  premade->Release();
  premade = nullptr;
}

}  // namespace

void SetHooks(const ErrorHooks& hooks) {
  ErrorHook = hooks.error;
  ReportHook = hooks.report;
  fault_error_maker = hooks.fault_error_maker;
}

void InstallErrorKinds() {
  // Everything a fault needs is made now: the module records, and the premade objects
  // beside the storage reserved for the fault's own objects.
  platform::RecordModules();
  OutOfMemoryError = PlaceError<EOutOfMemory>(ReservedError::kOutOfMemory, LoadMessage(MessageId::kOutOfMemory));
  InvalidPointerError =
      PlaceError<EInvalidPointer>(ReservedError::kInvalidPointer, LoadMessage(MessageId::kInvalidPointer));
  SetHooks({RaiseErrorNumber, ReportAndEndRun, MakeFaultError});
}

void RemoveErrorKinds() {
  Release(OutOfMemoryError);
  Release(InvalidPointerError);
  SetHooks({nullptr, nullptr, nullptr});
}

void TakeOverByCallFromNowOn() { take_over_by_call = TakeOverWithoutUnwinding; }

bool EnterFaultPath() { return !std::exchange(in_fault_path, true); }

void HoldTakenOver(TObject* object) {
  // One more would stay allocated until the process ends, as every error object may.
  if (taken_over_count == kMaxTakenOver) return;
  if (std::find(taken_over.begin(), taken_over.begin() + taken_over_count, object) ==
      taken_over.begin() + taken_over_count) {
    taken_over[taken_over_count++] = object;
  }
}

void ResetErrorMachinery() {
  // The premade objects among them keep their reserved storage.
  for (size_t i = 0; i < taken_over_count; ++i) taken_over[i]->Release();
  taken_over_count = 0;
  in_fault_path = false;
  take_over_by_call = nullptr;
  SetHooks({nullptr, nullptr, nullptr});
}

namespace {

// Processor faults arrive here from the signal handler, on the alternate stack, and
// nothing from here to the exit allocates, locks or throws: the objects are made in
// reserved storage and a raised error is handed on by a call, not thrown. The calls
// left on the path, each async-signal-safe:
// - OnFaultSignal and RecordFromSignal (platform): read the siginfo and ucontext.
// - TakeOverByCallFromNowOn (a store), TakeOverFault, Report.
// - ErrorFromFault: EnterFaultPath (a flag); FloatingPointSetUp (stores into the software
//   unit's state); MakeFaultError: FaultNumber (a table), FindModule (reads the records
//   made by InstallErrorKinds), HexText, LoadMessage and FillPlaceholders (fixed
//   buffers), placement new into ReservedError::kFault, As (reads the object's lineage).
//   A second fault, or no maker: EndWithRunError, then EndRun as below.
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
//   GiveBackUnreadInput (lseek(2)), CloseStream (FlushOutput as above) and
//   RemoveErrorKinds (Release of the premade
//   objects, whose reserved storage TObject's operator delete keeps, and
//   stores to the hooks); platform::ExitProcess (_exit(2)).
[[noreturn]] void TakeOverProcessorFault(const platform::ExceptionRecord& record) {
  TakeOverByCallFromNowOn();
  TakeOverFault(record);
}

}  // namespace

void RunUnderTopLevelHandler(void (*program)()) {
  // Without the alternate stack a stack overflow could not be reported; everything
  // else still is.
  (void)platform::InstallFaultSignals(TakeOverProcessorFault);
  RunUnderTopLevelHandlerWithoutFaultSignals(program);
}

}  // namespace sphere::errors
