// The texts of errors, built in buffers of fixed capacity so that the fault path can make
// its texts without allocating.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "console/io_result_codes.h"

namespace sphere::errors {

// --- The string table: every fixed message text, none ending with a period.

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

// The text, as it stands in the table (placeholders unfilled): 255 units at most.
std::u16string_view LoadMessage(MessageId id);

// --- The I/O result codes that have a message of their own.

// One code and its message.
struct IoErrorMessage {
  int32_t code;
  MessageId message;
};

// Searched in this order; any other code gets "I/O error %d".
inline constexpr std::array<IoErrorMessage, 7> IoErrorMessages = {{
    {2, MessageId::kFileNotFound},
    {3, MessageId::kInvalidFileName},
    {4, MessageId::kTooManyOpenFiles},
    {5, MessageId::kFileAccessDenied},
    {100, MessageId::kEndOfFile},
    {101, MessageId::kDiskFull},
    {console::kInvalidNumericInput, MessageId::kInvalidNumericInput},
}};

// --- Text in a buffer of fixed capacity.

// Up to Capacity UTF-16 units; whatever goes beyond is dropped.
template <size_t Capacity>
class FixedText {
 public:
  FixedText() = default;
  // A copy of text, cut at Capacity units.
  explicit FixedText(std::u16string_view text) { Append(text); }

  // Appends text, dropping whatever goes beyond the capacity.
  void Append(std::u16string_view text) {
    const size_t taken = std::min(text.size(), Capacity - length_);
    std::copy_n(text.data(), taken, text_ + length_);
    length_ += taken;
  }
  // The text as a view.
  std::u16string_view view() const { return {text_, length_}; }
  // The number of units held.
  size_t size() const { return length_; }
  // Compares the text.
  friend bool operator==(const FixedText& a, std::u16string_view b) { return a.view() == b; }

 private:
  char16_t text_[Capacity];
  size_t length_ = 0;
};

// --- Filling the placeholders of a message text with texts taken literally, in place.

// The most characters a filled text holds; the report is cut there.
inline constexpr int32_t kFilledTextCapacity = 1024;

// A filled message text.
using FilledText = FixedText<kFilledTextCapacity>;

// Replaces each placeholder of format ('%' and the character after it), in order, with
// the next of values, inserted as it is: a value holding "%s" or "%n" is never read as a
// format. Placeholders beyond the last value stay as they stand. Whatever goes beyond
// kFilledTextCapacity is dropped.
FilledText FillPlaceholders(std::u16string_view format, std::initializer_list<std::u16string_view> values);

// --- Numbers written as text digit by digit, for filling message placeholders.

// The digits of one number.
struct NumberText {
  char16_t text[16];
  int32_t length = 0;
  // The digits as a view.
  std::u16string_view view() const { return {text, static_cast<size_t>(length)}; }
};

// Signed decimal, no leading zeros or blanks: "-1", "0", "105".
NumberText DecimalText(int32_t value);

// Upper-case hexadecimal without prefix, with leading zeros up to min_digits (at most
// 16) and every significant digit beyond them: never cut.
NumberText HexText(uint64_t value, int32_t min_digits);

}  // namespace sphere::errors
