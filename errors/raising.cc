#include "errors/raising.h"

#include <new>
#include <type_traits>

#include "console/pending_io_error.h"
#include "errors/end_run.h"
#include "errors/error_machinery.h"
#include "errors/message_texts.h"

namespace sphere::errors {

namespace {

// The message of each error number from 3 to 26, at index number - kFirstMappedErrorNumber.
// Kinds and messages are not one table of functions: every pointer in data is relocated at
// each start of a position-independent program.
constexpr std::array<MessageId, kLastMappedErrorNumber - kFirstMappedErrorNumber + 1> kMessages = {
    MessageId::kDivByZero,              // 3
    MessageId::kRangeError,             // 4
    MessageId::kIntOverflow,            // 5
    MessageId::kInvalidOp,              // 6
    MessageId::kZeroDivide,             // 7
    MessageId::kOverflow,               // 8
    MessageId::kUnderflow,              // 9
    MessageId::kInvalidCast,            // 10
    MessageId::kAccessViolation,        // 11
    MessageId::kPrivilege,              // 12
    MessageId::kControlC,               // 13
    MessageId::kStackOverflow,          // 14
    MessageId::kVariantTypeConversion,  // 15
    MessageId::kVariantOperation,       // 16
    MessageId::kVariantMethodCall,      // 17
    MessageId::kVariantArrayCreate,     // 18
    MessageId::kVariantArgument,        // 19
    MessageId::kVariantArrayBounds,     // 20
    MessageId::kAssertionFailed,        // 21
    MessageId::kExternalException,      // 22
    MessageId::kIntfCastError,          // 23
    MessageId::kSafecallException,      // 24
    MessageId::kMonitorLockNotOwned,    // 25
    MessageId::kNoMonitorSupport,       // 26
};

// The message of number.
std::u16string_view MessageOf(uint8_t number) { return LoadMessage(kMessages[number - kFirstMappedErrorNumber]); }

// make(std::type_identity<Kind>{}) with the kind of number.
template <class Make>
Exception* WithKindOf(uint8_t number, Make make) {
  switch (number) {
    case 3: return make(std::type_identity<EDivByZero>{});
    case 4: return make(std::type_identity<ERangeError>{});
    case 5: return make(std::type_identity<EIntOverflow>{});
    case 6: return make(std::type_identity<EInvalidOp>{});
    case 7: return make(std::type_identity<EZeroDivide>{});
    case 8: return make(std::type_identity<EOverflow>{});
    case 9: return make(std::type_identity<EUnderflow>{});
    case 10: return make(std::type_identity<EInvalidCast>{});
    case 11: return make(std::type_identity<EAccessViolation>{});
    case 12: return make(std::type_identity<EPrivilege>{});
    case 13: return make(std::type_identity<EControlC>{});
    case 14: return make(std::type_identity<EStackOverflow>{});
    case 15: case 16: case 17: case 18: case 19: case 20: return make(std::type_identity<EVariantError>{});
    case 21: return make(std::type_identity<EAssertionFailed>{});
    case 22: return make(std::type_identity<EExternalException>{});
    case 23: return make(std::type_identity<EIntfCastError>{});
    case 24: return make(std::type_identity<ESafecallException>{});
    case 25: return make(std::type_identity<EMonitorLockException>{});
    default: return make(std::type_identity<ENoMonitorSupportException>{});  // 26
  }
}

}  // namespace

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
    } catch (const std::bad_alloc&) {
      SignalError(kOutOfMemoryNumber, address);
    }
  }
  RaiseAt(error, address);
}

void RaiseAt(TObject* object, const void* address) {
  if (object == nullptr) EndWithRunError(kRunErrorNullRaise, address);
  if (take_over_by_call != nullptr) {
    take_over_by_call(object, address);
    __builtin_unreachable();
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
    if (entry.code == code) return FilledText(LoadMessage(entry.message));
  }
  return FillPlaceholders(LoadMessage(MessageId::kIoError), {DecimalText(code).view()});
}

}  // namespace

EInOutError* MakeIoError() {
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
