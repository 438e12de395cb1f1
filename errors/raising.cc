/*
 * Turns an error number into an error object in flight or, when no hook takes it, into the exit
 * code of the run. SignalError hands the number to ErrorHook; RaiseErrorNumber, the system's own
 * hook, picks a premade object or makes one, and RaiseAt sends it on. A failed input or output
 * enters through IoCheck as a pending code, which is used up when its object is made.
 * take_over_by_call decides both where objects are made and whether they are thrown.
 */
#include "errors/raising.h"

#include <new>
#include <type_traits>

#include "console/pending_io_error.h"
#include "errors/end_run.h"
#include "errors/message_texts.h"
#include "errors/run_state.h"

namespace sphere::errors {

// The kind comes in as a type_identity, so no object is needed to name it. The text follows the
// number, not the kind: 15 to 20 share EVariantError but differ in message.
Exception* MakeMappedError(uint8_t number) {
  return WithKindOf(number, [&]<class Kind>(std::type_identity<Kind>) -> Exception* { return new Kind(MessageOf(number)); });
}

Exception* PlaceMappedError(uint8_t number, ReservedError slot) {
  return WithKindOf(number, [&]<class Kind>(std::type_identity<Kind>) -> Exception* {
    return PlaceError<Kind>(slot, MessageOf(number));
  });
}

void SignalError(uint8_t number, const void* address) {
  number &= 0x7F;
  if (ErrorHook != nullptr) ErrorHook(number, address);
  int32_t code;
  if (number == kInOutErrorNumber) {
    // An exit status holds one byte: a pending 300 ends the run with 44.
    code = console::PendingIoError & 0xFF;
  } else if (number < RunErrorCodes.size()) {
    code = RunErrorCodes[number];
  } else {
    code = number;
  }
  EndWithRunError(code, address);
}

namespace {

// The object of an error number from 3 up: on the fault path in the storage reserved
// for it, which allocates nothing; elsewhere on the heap.
TObject* MakeNumberedError(uint8_t number) {
  // SignalError has already cut the number to seven bits; 0 and those above the mapped range
  // become I/O errors.
  const bool mapped = number >= kFirstMappedErrorNumber && number <= kLastMappedErrorNumber;
  if (take_over_by_call != nullptr) {
    constexpr ReservedError kSlot = ReservedError::kAfterFault;
    return mapped ? static_cast<TObject*>(PlaceMappedError(number, kSlot)) : PlaceIoError(kSlot);
  }
  return mapped ? static_cast<TObject*>(MakeMappedError(number)) : MakeIoError();
}

}  // namespace

void RaiseErrorNumber(uint8_t number, const void* address) {
  TObject* error = nullptr;
  if (number == kOutOfMemoryNumber) {
    error = OutOfMemoryError;
  } else if (number == kInvalidPointerNumber) {
    error = InvalidPointerError;
  } else {
    try {
      error = MakeNumberedError(number);
    } catch (const std::bad_alloc&) {  // nothing else comes out of making an error object
      // Signals number 1, whose object is premade, so this second pass needs no new error object.
      SignalError(kOutOfMemoryNumber, address);
    }
  }
  RaiseAt(error, address);
}

void RaiseAt(TObject* object, const void* address) {
  if (object == nullptr) EndWithRunError(kRunErrorNullRaise, address);
  if (take_over_by_call != nullptr) {
    take_over_by_call(object, address);
    __builtin_unreachable();  // GCOVR_EXCL_LINE: a take-over never returns
  }
  throw RaisedError{object, address};
}

int32_t TakePendingIoError() {
  const int32_t code = console::PendingIoError;
  console::PendingIoError = 0;
  return code;
}

// Never inlined: its own return address is the statement's code address.
[[gnu::noinline]] void IoCheck() {
  if (console::PendingIoError == 0) return;
  SignalError(kInOutErrorNumber, __builtin_return_address(0));
}

namespace {

FilledText IoErrorText(int32_t code) {
  for (const IoErrorMessage& entry : IoErrorMessages) {
    // Loaded as it stands, so a placeholder in such a text stays unfilled.
    if (entry.code == code) return FilledText(LoadMessage(entry.message));
  }
  return FillPlaceholders(LoadMessage(MessageId::kIoError), {DecimalText(code).view()});
}

}  // namespace

EInOutError* MakeIoError() {
  // Taken before the allocation: if that fails, the pending code is gone all the same.
  const int32_t code = TakePendingIoError();
  auto* error = new EInOutError(IoErrorText(code).view());
  error->IoCode = code;
  return error;
}

EInOutError* PlaceIoError(ReservedError slot) {
  const int32_t code = TakePendingIoError();
  EInOutError* error = PlaceError<EInOutError>(slot, IoErrorText(code).view());
  error->IoCode = code;
  return error;
}

}  // namespace sphere::errors
