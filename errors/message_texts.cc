#include "errors/message_texts.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace sphere::errors {
namespace {

// The number of texts.
constexpr size_t kMessageCount = static_cast<size_t>(MessageId::kCount);

// One text and the id it is loaded by.
struct MessageRow {
  MessageId id;
  std::u16string_view text;
};

// Every text beside its id; read only while the table below is made.
constexpr std::array<MessageRow, kMessageCount> Messages() {
  return {{
      {MessageId::kOutOfMemory, u"Out of memory"},
      {MessageId::kInvalidPointer, u"Invalid pointer operation"},
      {MessageId::kDivByZero, u"Division by zero"},
      {MessageId::kRangeError, u"Range check error"},
      {MessageId::kIntOverflow, u"Integer overflow"},
      {MessageId::kInvalidOp, u"Invalid floating point operation"},
      {MessageId::kZeroDivide, u"Floating point division by zero"},
      {MessageId::kOverflow, u"Floating point overflow"},
      {MessageId::kUnderflow, u"Floating point underflow"},
      {MessageId::kInvalidCast, u"Invalid class typecast"},
      {MessageId::kAccessViolation, u"Access violation"},
      {MessageId::kPrivilege, u"Privileged instruction"},
      {MessageId::kControlC, u"Control-C hit"},
      {MessageId::kStackOverflow, u"Stack overflow"},
      {MessageId::kVariantTypeConversion, u"Invalid variant type conversion"},
      {MessageId::kVariantOperation, u"Invalid variant operation"},
      {MessageId::kVariantMethodCall, u"Variant method calls not supported"},
      {MessageId::kVariantArrayCreate, u"Error creating variant or safe array"},
      {MessageId::kVariantArgument, u"Invalid argument"},
      {MessageId::kVariantArrayBounds, u"Variant or safe array index out of bounds"},
      {MessageId::kAssertionFailed, u"Assertion failed"},
      {MessageId::kExternalException, u"External exception %x"},
      {MessageId::kIntfCastError, u"Interface not supported"},
      {MessageId::kSafecallException, u"Exception in safecall method"},
      {MessageId::kMonitorLockNotOwned, u"Object lock not owned"},
      {MessageId::kNoMonitorSupport, u"Monitor support function not initialized"},
      {MessageId::kFileNotFound, u"File not found"},
      {MessageId::kInvalidFileName, u"Invalid file name - %s"},
      {MessageId::kTooManyOpenFiles, u"Too many open files"},
      {MessageId::kFileAccessDenied, u"File access denied"},
      {MessageId::kEndOfFile, u"Read beyond end of file"},
      {MessageId::kDiskFull, u"Disk full"},
      {MessageId::kInvalidNumericInput, u"Invalid numeric input"},
      {MessageId::kIoError, u"I/O error %d"},
      {MessageId::kAccessViolationInModule, u"Access violation at address %p in module '%s'. %s of address %p"},
      {MessageId::kAccessViolationNoModule, u"Access violation at address %p. %s of address %p"},
      {MessageId::kAccessRead, u"Read"},
      {MessageId::kAccessWrite, u"Write"},
      {MessageId::kReportFormat, u"Exception %s in module %s at %p.\r\n%s%s\r\n"},
  }};
}

// The rows' texts in MessageId order: each id has exactly one row, wherever it stands.
constexpr std::array<std::u16string_view, kMessageCount> TextsById() {
  std::array<std::u16string_view, kMessageCount> texts{};
  std::array<bool, kMessageCount> given{};
  for (const MessageRow& row : Messages()) {
    const auto id = static_cast<size_t>(row.id);
    if (given[id]) throw "a second text for one id";  // not a constant expression: fails the build
    given[id] = true;
    texts[id] = row.text;
  }
  return texts;
}

// The units of all texts together.
constexpr size_t TotalLength() {
  size_t length = 0;
  for (const MessageRow& row : Messages()) length += row.text.size();
  return length;
}

// The texts end to end and where each starts: a table of pointers would be relocated at
// every start of a position-independent program.
struct PackedTexts {
  char16_t units[TotalLength()];        // every text, none terminated
  uint16_t starts[kMessageCount + 1];  // text i is units[starts[i]] up to units[starts[i + 1]]
};

// The table, made at compile time.
constexpr PackedTexts Pack() {
  PackedTexts packed{};
  size_t at = 0;
  for (size_t id = 0; id < kMessageCount; ++id) {
    packed.starts[id] = static_cast<uint16_t>(at);
    // A copy of the view: the array TextsById() returns ends with the loop's first line.
    const std::u16string_view text = TextsById()[id];
    for (const char16_t unit : text) packed.units[at++] = unit;
  }
  packed.starts[kMessageCount] = static_cast<uint16_t>(at);
  return packed;
}

// The table the program holds.
constexpr PackedTexts kPacked = Pack();

// The texts fill the units to the last.
static_assert(kPacked.starts[kMessageCount] == std::size(kPacked.units));

// Each text is used whole: every one fits the 256-unit buffer a load from a string table
// fills, with its terminating null.
static_assert(std::ranges::all_of(Messages(), [](const MessageRow& row) { return row.text.size() < 256; }));

}  // namespace

std::u16string_view LoadMessage(MessageId id) {
  const auto index = static_cast<size_t>(id);
  return {kPacked.units + kPacked.starts[index], static_cast<size_t>(kPacked.starts[index + 1] - kPacked.starts[index])};
}

FilledText FillPlaceholders(std::u16string_view format, std::initializer_list<std::u16string_view> values) {
  FilledText filled;
  auto next = values.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && next != values.end()) {
      filled.Append(*next++);
      ++i;
    } else {
      filled.Append(format.substr(i, 1));
    }
  }
  return filled;
}

namespace {

// Moves the digits written from the back of text, text[start] on, to its front.
void MoveToFront(NumberText& number, int32_t start) {
  number.length = static_cast<int32_t>(std::size(number.text)) - start;
  for (int32_t i = 0; i < number.length; ++i) number.text[i] = number.text[start + i];
}

}  // namespace

NumberText DecimalText(int32_t value) {
  NumberText number;
  // Through 64 bits, so that the most negative value has a magnitude too.
  const int64_t wide = value;
  uint64_t magnitude = static_cast<uint64_t>(wide < 0 ? -wide : wide);
  auto start = static_cast<int32_t>(std::size(number.text));
  do {
    number.text[--start] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) number.text[--start] = u'-';
  MoveToFront(number, start);
  return number;
}

NumberText HexText(uint64_t value, int32_t min_digits) {
  NumberText number;
  auto start = static_cast<int32_t>(std::size(number.text));
  const int32_t least_start = start - min_digits;
  do {
    number.text[--start] = u"0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0 || start > least_start);
  MoveToFront(number, start);
  return number;
}

}  // namespace sphere::errors
