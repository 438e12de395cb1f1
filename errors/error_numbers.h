// The error numbers 0 to 127, each number's facts in one row, from which every lookup by
// number or by a fault's exception code is derived.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "errors/error_kinds.h"
#include "errors/message_texts.h"
#include "platform/exception_codes.h"

namespace sphere::errors {

// Error number 0, EInOutError: a failed input or output; so is any number above
// kLastMappedErrorNumber. Its message comes from the I/O code, its run-time error code
// from PendingIoError: it has no row.
inline constexpr uint8_t kInOutErrorNumber = 0;
// Error number 1, EOutOfMemory: raised as the premade OutOfMemoryError.
inline constexpr uint8_t kOutOfMemoryNumber = 1;
// Error number 2, EInvalidPointer: raised as the premade InvalidPointerError.
inline constexpr uint8_t kInvalidPointerNumber = 2;
// The first error number whose object is made anew from its row; 1 and 2 are premade.
inline constexpr uint8_t kFirstMappedErrorNumber = 3;
// Error number 11, EAccessViolation; a fault's object names the addresses in its message.
inline constexpr uint8_t kAccessViolationNumber = 11;
// Error number 22, EExternalException, stands for a fault without a kind of its own; a
// fault's object names the code in its message, so it is never made from its row alone.
inline constexpr uint8_t kExternalExceptionNumber = 22;
// The last error number with a row; any number above it is an I/O error.
inline constexpr uint8_t kLastMappedErrorNumber = 26;

// The facts of error number Number: the kind of its object, its message, the run-time
// error code that ends the run when no ErrorHook is installed, and the exception codes
// of the faults that stand for it.
template <uint8_t Number, class Kind, MessageId Message, uint8_t RunErrorCode, uint32_t... ExceptionCodes>
struct ErrorNumberRow {
  static constexpr uint8_t kNumber = Number;
  using ErrorKind = Kind;
  static constexpr MessageId kMessage = Message;
  static constexpr uint8_t kRunErrorCode = RunErrorCode;
  static constexpr std::array<uint32_t, sizeof...(ExceptionCodes)> kExceptionCodes = {ExceptionCodes...};
};

// The rows, one per number. Kinds are types, so the table is a list of types: a table of
// functions would put pointers in data, which a position-independent program relocates at
// each start.
template <class... Rows>
struct ErrorNumberTable {
  static constexpr size_t kSize = sizeof...(Rows);
};

// Every error number from kOutOfMemoryNumber to kLastMappedErrorNumber, in order.
using ErrorNumbers = ErrorNumberTable<
    ErrorNumberRow<1, EOutOfMemory, MessageId::kOutOfMemory, 203>,
    ErrorNumberRow<2, EInvalidPointer, MessageId::kInvalidPointer, 204>,
    ErrorNumberRow<3, EDivByZero, MessageId::kDivByZero, 200, platform::kStatusIntegerDivideByZero>,
    ErrorNumberRow<4, ERangeError, MessageId::kRangeError, 201, platform::kStatusArrayBoundsExceeded>,
    ErrorNumberRow<5, EIntOverflow, MessageId::kIntOverflow, 215, platform::kStatusIntegerOverflow>,
    // An inexact result has no kind of its own.
    ErrorNumberRow<6, EInvalidOp, MessageId::kInvalidOp, 207, platform::kStatusFloatInexactResult,
                   platform::kStatusFloatInvalidOperation, platform::kStatusFloatStackCheck>,
    ErrorNumberRow<7, EZeroDivide, MessageId::kZeroDivide, 200, platform::kStatusFloatDivideByZero>,
    ErrorNumberRow<8, EOverflow, MessageId::kOverflow, 205, platform::kStatusFloatOverflow>,
    ErrorNumberRow<9, EUnderflow, MessageId::kUnderflow, 206, platform::kStatusFloatDenormalOperand,
                   platform::kStatusFloatUnderflow>,
    ErrorNumberRow<10, EInvalidCast, MessageId::kInvalidCast, 219>,
    ErrorNumberRow<11, EAccessViolation, MessageId::kAccessViolation, 216, platform::kStatusAccessViolation>,
    ErrorNumberRow<12, EPrivilege, MessageId::kPrivilege, 218, platform::kStatusPrivilegedInstruction>,
    ErrorNumberRow<13, EControlC, MessageId::kControlC, 217, platform::kStatusControlCExit>,
    ErrorNumberRow<14, EStackOverflow, MessageId::kStackOverflow, 202, platform::kStatusStackOverflow>,
    ErrorNumberRow<15, EVariantError, MessageId::kVariantTypeConversion, 220>,
    ErrorNumberRow<16, EVariantError, MessageId::kVariantOperation, 221>,
    ErrorNumberRow<17, EVariantError, MessageId::kVariantMethodCall, 222>,
    ErrorNumberRow<18, EVariantError, MessageId::kVariantArrayCreate, 223>,
    ErrorNumberRow<19, EVariantError, MessageId::kVariantArgument, 224>,
    ErrorNumberRow<20, EVariantError, MessageId::kVariantArrayBounds, 225>,
    ErrorNumberRow<21, EAssertionFailed, MessageId::kAssertionFailed, 227>,
    // Signalled by number, its message keeps its placeholder.
    ErrorNumberRow<22, EExternalException, MessageId::kExternalException, 0>,
    ErrorNumberRow<23, EIntfCastError, MessageId::kIntfCastError, 228>,
    ErrorNumberRow<24, ESafecallException, MessageId::kSafecallException, 229>,
    ErrorNumberRow<25, EMonitorLockException, MessageId::kMonitorLockNotOwned, 235>,
    ErrorNumberRow<26, ENoMonitorSupportException, MessageId::kNoMonitorSupport, 236>>;

namespace error_numbers_detail {

// Whether the rows hold the numbers kOutOfMemoryNumber up to kLastMappedErrorNumber in order.
template <class... Rows>
constexpr bool NumbersInOrder(ErrorNumberTable<Rows...>) {
  uint8_t expected = kOutOfMemoryNumber;
  return ((Rows::kNumber == expected++) && ...) && expected == kLastMappedErrorNumber + 1;
}
static_assert(NumbersInOrder(ErrorNumbers{}));

// Whether the kind of every row that faults stand for keeps a fault's record: an EExternal.
template <class... Rows>
constexpr bool FaultKindsAreExternal(ErrorNumberTable<Rows...>) {
  return ((Rows::kExceptionCodes.empty() || std::is_base_of_v<EExternal, typename Rows::ErrorKind>) && ...);
}
static_assert(FaultKindsAreExternal(ErrorNumbers{}));

// Entry n of the rows' column, column(Row), at index n; entry 0 (no row) is value-initialised.
template <class Value, class Column, class... Rows>
constexpr std::array<Value, kLastMappedErrorNumber + 1> ByNumber(ErrorNumberTable<Rows...>, Column column) {
  std::array<Value, kLastMappedErrorNumber + 1> values{};
  ((values[Rows::kNumber] = column(Rows{})), ...);
  return values;
}

}  // namespace error_numbers_detail

// The run-time error code of each error number when no ErrorHook is installed. Entry 0
// is never read: error number 0 takes its code from PendingIoError.
inline constexpr std::array<uint8_t, kLastMappedErrorNumber + 1> RunErrorCodes =
    error_numbers_detail::ByNumber<uint8_t>(ErrorNumbers{}, [](auto row) { return decltype(row)::kRunErrorCode; });

// The message of each error number from kOutOfMemoryNumber on, at its number.
inline constexpr std::array<MessageId, kLastMappedErrorNumber + 1> kNumberMessages =
    error_numbers_detail::ByNumber<MessageId>(ErrorNumbers{}, [](auto row) { return decltype(row)::kMessage; });

// The message of number (kOutOfMemoryNumber to kLastMappedErrorNumber), unformatted.
inline std::u16string_view MessageOf(uint8_t number) { return LoadMessage(kNumberMessages[number]); }

namespace error_numbers_detail {

// make(std::type_identity<Kind>{}) with the kind of the row of number; null without one.
// The premade kinds, of 1 and 2, are never made anew: their rows are passed over. (Only
// numbers from kFirstMappedErrorNumber to kLastMappedErrorNumber are asked, so the search
// never ends without a row.)
template <class Make, class... Rows>
Exception* WithKindIn(ErrorNumberTable<Rows...>, uint8_t number, Make make) {
  Exception* made = nullptr;
  (void)((Rows::kNumber >= kFirstMappedErrorNumber && number == Rows::kNumber &&
          (made = make(std::type_identity<typename Rows::ErrorKind>{}), true)) ||
         ...);
  return made;
}

}  // namespace error_numbers_detail

// make(std::type_identity<Kind>{}) with the kind of number (kFirstMappedErrorNumber to
// kLastMappedErrorNumber).
template <class Make>
Exception* WithKindOf(uint8_t number, Make make) {
  return error_numbers_detail::WithKindIn(ErrorNumbers{}, number, make);
}

// One exception code and the error number it stands for.
struct FaultNumberRow {
  uint32_t exception_code;
  uint8_t number;
};

namespace error_numbers_detail {

// Every row's exception codes, each with its row's number.
template <class... Rows>
constexpr auto FaultNumberRows(ErrorNumberTable<Rows...>) {
  std::array<FaultNumberRow, (Rows::kExceptionCodes.size() + ...)> rows{};
  size_t at = 0;
  (
      [&] {
        for (const uint32_t code : Rows::kExceptionCodes) rows[at++] = {code, Rows::kNumber};
      }(),
      ...);
  return rows;
}

}  // namespace error_numbers_detail

// The exception codes that have an error number of their own; any other stands for
// kExternalExceptionNumber.
inline constexpr auto kFaultNumberRows = error_numbers_detail::FaultNumberRows(ErrorNumbers{});

}  // namespace sphere::errors
