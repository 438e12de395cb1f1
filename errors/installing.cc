#include "errors/installing.h"

#include "errors/error_kinds.h"
#include "errors/fault_errors.h"
#include "errors/message_texts.h"
#include "errors/raising.h"
#include "errors/run_state.h"
#include "errors/top_level_handler.h"
#include "platform/fault_signals.h"
#include "platform/module_lookup.h"

namespace sphere::errors {

namespace {

template <class Kind>
void Release(Kind*& premade) {
  if (premade == nullptr) return;
  premade->FreeAllowed = true;
  premade->Release();
  premade = nullptr;
}

}  // namespace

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

namespace {

// From the fault signal to the exit nothing allocates, locks or throws (fault_path_test.cc).
[[noreturn]] void TakeOverProcessorFault(const platform::ExceptionRecord& record) {
  TakeOverByCallFromNowOn(TakeOverWithoutUnwinding);
  TakeOverFault(record);
}

}  // namespace

void RunUnderTopLevelHandler(void (*program)()) {
  // The run goes on whatever the system refused: the dialogue needs none of it, and
  // whatever was installed still reports its faults (all but a stack overflow where only
  // the alternate stack was refused). A fault no handler takes ends the process by its
  // signal, the system's own report of it, as it would without this program's handling.
  (void)platform::InstallFaultSignals(TakeOverProcessorFault);
  RunUnderTopLevelHandlerWithoutFaultSignals(program);
}

}  // namespace sphere::errors
