#include "errors/error_numbers.h"

#include <utility>

namespace sphere::errors {
namespace {

template <class Kind>
Exception* Make(std::u16string message) {
  return new Kind(std::move(message));
}

}  // namespace

const std::array<ErrorKind, kLastMappedErrorNumber - kFirstMappedErrorNumber + 1> ErrorKindMap = {{
    {Make<EDivByZero>, MessageId::kDivByZero},                                // 3
    {Make<ERangeError>, MessageId::kRangeError},                              // 4
    {Make<EIntOverflow>, MessageId::kIntOverflow},                            // 5
    {Make<EInvalidOp>, MessageId::kInvalidOp},                                // 6
    {Make<EZeroDivide>, MessageId::kZeroDivide},                              // 7
    {Make<EOverflow>, MessageId::kOverflow},                                  // 8
    {Make<EUnderflow>, MessageId::kUnderflow},                                // 9
    {Make<EInvalidCast>, MessageId::kInvalidCast},                            // 10
    {Make<EAccessViolation>, MessageId::kAccessViolation},                    // 11
    {Make<EPrivilege>, MessageId::kPrivilege},                                // 12
    {Make<EControlC>, MessageId::kControlC},                                  // 13
    {Make<EStackOverflow>, MessageId::kStackOverflow},                        // 14
    {Make<EVariantError>, MessageId::kVariantTypeConversion},                 // 15
    {Make<EVariantError>, MessageId::kVariantOperation},                      // 16
    {Make<EVariantError>, MessageId::kVariantMethodCall},                     // 17
    {Make<EVariantError>, MessageId::kVariantArrayCreate},                    // 18
    {Make<EVariantError>, MessageId::kVariantArgument},                       // 19
    {Make<EVariantError>, MessageId::kVariantArrayBounds},                    // 20
    {Make<EAssertionFailed>, MessageId::kAssertionFailed},                    // 21
    {Make<EExternalException>, MessageId::kExternalException},                // 22
    {Make<EIntfCastError>, MessageId::kIntfCastError},                        // 23
    {Make<ESafecallException>, MessageId::kSafecallException},                // 24
    {Make<EMonitorLockException>, MessageId::kMonitorLockNotOwned},           // 25
    {Make<ENoMonitorSupportException>, MessageId::kNoMonitorSupport},         // 26
}};

Exception* MakeMappedError(uint8_t number) {
  const ErrorKind& kind = ErrorKindMap[number - kFirstMappedErrorNumber];
  return kind.make(std::u16string(LoadMessage(kind.message)));
}

}  // namespace sphere::errors
