#include "errors/install_error_kinds.h"

#include <new>

#include "errors/error_from_fault.h"
#include "errors/error_numbers.h"
#include "errors/make_fault_error.h"
#include "errors/make_io_error.h"
#include "errors/message_texts.h"
#include "errors/raise_at.h"
#include "errors/report_hook.h"
#include "errors/reserved_errors.h"
#include "errors/signal_error.h"
#include "platform/module_lookup.h"

namespace sphere::errors {

EOutOfMemory* OutOfMemoryError = nullptr;
EInvalidPointer* InvalidPointerError = nullptr;

namespace {

// The object of an error number from 3 up: on the fault path in the storage reserved
// for it, which allocates nothing; elsewhere on the heap.
TObject* MakeNumberedError(uint8_t number) {
  const bool mapped = number >= kFirstMappedErrorNumber && number <= kLastMappedErrorNumber;
  if (TakeOverByCall != nullptr) {
    constexpr ReservedError kSlot = ReservedError::kAfterFault;
    return mapped ? static_cast<TObject*>(PlaceMappedError(number, kSlot)) : PlaceIoError(kSlot);
  }
  return mapped ? static_cast<TObject*>(MakeMappedError(number)) : MakeIoError();
}

// The system's own error hook: the object of the error number, raised at address.
[[noreturn]] void RaiseErrorNumber(uint8_t number, const void* address) {
  TObject* error = nullptr;
  if (number == 1) {
    error = OutOfMemoryError;
  } else if (number == 2) {
    error = InvalidPointerError;
  } else {
    try {
      error = MakeNumberedError(number);
    } catch (const std::bad_alloc&) {
      SignalError(1, address);
    }
  }
  RaiseAt(error, address);
}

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
  ErrorHook = RaiseErrorNumber;
  ReportHook = ReportAndEndRun;
  FaultErrorMaker = MakeFaultError;
}

void RemoveErrorKinds() {
  Release(OutOfMemoryError);
  Release(InvalidPointerError);
  ErrorHook = nullptr;
  ReportHook = nullptr;
  FaultErrorMaker = nullptr;
}

}  // namespace sphere::errors
