// The program's string table: every fixed message text, none ending with a period.
#pragma once

#include <cstdint>
#include <string_view>

namespace sphere::errors {

// One text of the table.
enum class MessageId : uint8_t {
  kOutOfMemory,
  kInvalidPointer,
  kDivByZero,
  kRangeError,
  kIntOverflow,
  kInvalidOp,
  kZeroDivide,
  kOverflow,
  kUnderflow,
  kInvalidCast,
  kAccessViolation,
  kPrivilege,
  kControlC,
  kStackOverflow,
  kVariantTypeConversion,
  kVariantOperation,
  kVariantMethodCall,
  kVariantArrayCreate,
  kVariantArgument,
  kVariantArrayBounds,
  kAssertionFailed,
  kExternalException,  // "External exception %x"
  kIntfCastError,
  kSafecallException,
  kMonitorLockNotOwned,
  kNoMonitorSupport,
  kFileNotFound,
  kInvalidFileName,  // "Invalid file name - %s"
  kTooManyOpenFiles,
  kFileAccessDenied,
  kEndOfFile,
  kDiskFull,
  kInvalidNumericInput,
  kIoError,                     // "I/O error %d"
  kAccessViolationInModule,     // code address, module file name, access, data address
  kAccessViolationNoModule,     // code address, access, data address
  kAccessRead,                  // "Read"
  kAccessWrite,                 // "Write"
  kReportFormat,                // "Exception %s in module %s at %p.\r\n%s%s\r\n"
  kCount,                       // the number of texts
};

// The text, as it stands in the table (placeholders unfilled).
std::u16string_view LoadMessage(MessageId id);

}  // namespace sphere::errors
