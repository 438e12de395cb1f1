/*
 * Makes the error object for a number from 3 to 26, either on the heap or in a reserved slot. A
 * constant table gives each number two function pointers, instantiated from the templates below,
 * and a message. The two lookup functions index it by number, load the text and call the pointer
 * that suits where the object is to live.
 */
#include "errors/error_numbers.h"

namespace sphere::errors {
namespace {

// Allocates with new, so it is not for a path that must avoid the heap. Wrapping the constructor
// gives every kind the same signature, so one table can hold them all.
template <class Kind>
Exception* Make(std::u16string_view message) {
  return new Kind(message);
}

// The counterpart of Make for reserved storage: the slot is chosen at the call, the kind by the
// table.
template <class Kind>
Exception* Place(ReservedError slot, std::u16string_view message) {
  return PlaceError<Kind>(slot, message);
}

}  // namespace

// Position is the only link between a number and its row: number 11 is at index 11 - 3 = 8. Rows
// must therefore stay in number order without gaps; the array's size would not reveal two swapped
// rows. Numbers 15 to 20 share one kind and differ only in their message.
const std::array<ErrorKind, kLastMappedErrorNumber - kFirstMappedErrorNumber + 1> ErrorKindMap = {{
    {Make<EDivByZero>, Place<EDivByZero>, MessageId::kDivByZero},                                         // 3
    {Make<ERangeError>, Place<ERangeError>, MessageId::kRangeError},                                      // 4
    {Make<EIntOverflow>, Place<EIntOverflow>, MessageId::kIntOverflow},                                   // 5
    {Make<EInvalidOp>, Place<EInvalidOp>, MessageId::kInvalidOp},                                         // 6
    {Make<EZeroDivide>, Place<EZeroDivide>, MessageId::kZeroDivide},                                      // 7
    {Make<EOverflow>, Place<EOverflow>, MessageId::kOverflow},                                            // 8
    {Make<EUnderflow>, Place<EUnderflow>, MessageId::kUnderflow},                                         // 9
    {Make<EInvalidCast>, Place<EInvalidCast>, MessageId::kInvalidCast},                                   // 10
    {Make<EAccessViolation>, Place<EAccessViolation>, MessageId::kAccessViolation},                       // 11
    {Make<EPrivilege>, Place<EPrivilege>, MessageId::kPrivilege},                                         // 12
    {Make<EControlC>, Place<EControlC>, MessageId::kControlC},                                            // 13
    {Make<EStackOverflow>, Place<EStackOverflow>, MessageId::kStackOverflow},                             // 14
    {Make<EVariantError>, Place<EVariantError>, MessageId::kVariantTypeConversion},                       // 15
    {Make<EVariantError>, Place<EVariantError>, MessageId::kVariantOperation},                            // 16
    {Make<EVariantError>, Place<EVariantError>, MessageId::kVariantMethodCall},                           // 17
    {Make<EVariantError>, Place<EVariantError>, MessageId::kVariantArrayCreate},                          // 18
    {Make<EVariantError>, Place<EVariantError>, MessageId::kVariantArgument},                             // 19
    {Make<EVariantError>, Place<EVariantError>, MessageId::kVariantArrayBounds},                          // 20
    {Make<EAssertionFailed>, Place<EAssertionFailed>, MessageId::kAssertionFailed},                       // 21
    {Make<EExternalException>, Place<EExternalException>, MessageId::kExternalException},                 // 22
    {Make<EIntfCastError>, Place<EIntfCastError>, MessageId::kIntfCastError},                             // 23
    {Make<ESafecallException>, Place<ESafecallException>, MessageId::kSafecallException},                 // 24
    {Make<EMonitorLockException>, Place<EMonitorLockException>, MessageId::kMonitorLockNotOwned},         // 25
    {Make<ENoMonitorSupportException>, Place<ENoMonitorSupportException>, MessageId::kNoMonitorSupport},  // 26
}};

// The number must be 3 to 26, as the index is not checked: 2 would give -1, which wraps to a huge
// index.
Exception* MakeMappedError(uint8_t number) {
  const ErrorKind& kind = ErrorKindMap[number - kFirstMappedErrorNumber];
  return kind.make(LoadMessage(kind.message));
}

// Has the same range as MakeMappedError. The text is the row's own, with no placeholder filled in.
Exception* PlaceMappedError(uint8_t number, ReservedError slot) {
  const ErrorKind& kind = ErrorKindMap[number - kFirstMappedErrorNumber];
  return kind.place(slot, LoadMessage(kind.message));
}

}  // namespace sphere::errors
