#include "errors/install_error_kinds.h"

#include <new>

#include "errors/error_from_fault.h"
#include "errors/error_numbers.h"
#include "errors/make_fault_error.h"
#include "errors/make_io_error.h"
#include "errors/message_texts.h"
#include "errors/raise_at.h"
#include "errors/report_hook.h"
#include "errors/signal_error.h"

namespace sphere::errors {

EOutOfMemory* OutOfMemoryError = nullptr;
EInvalidPointer* InvalidPointerError = nullptr;

namespace {

// The system's own error hook: the object of the error number, raised at address.
[[noreturn]] void RaiseErrorNumber(uint8_t number, const void* address) {
  TObject* error = nullptr;
  if (number == 1) {
    error = OutOfMemoryError;
  } else if (number == 2) {
    error = InvalidPointerError;
  } else {
    try {
      if (number >= kFirstMappedErrorNumber && number <= kLastMappedErrorNumber) {
        error = MakeMappedError(number);
      } else {
        error = MakeIoError();
      }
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

// Never inlined: its return address names the start-up step should allocation fail.
[[gnu::noinline]] void InstallErrorKinds() {
  try {
    OutOfMemoryError = new EOutOfMemory(std::u16string(LoadMessage(MessageId::kOutOfMemory)));
    InvalidPointerError =
        new EInvalidPointer(std::u16string(LoadMessage(MessageId::kInvalidPointer)));
  } catch (const std::bad_alloc&) {
    SignalError(1, __builtin_return_address(0));  // no hook yet: run-time error 203
  }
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
