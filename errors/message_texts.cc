#include "errors/message_texts.h"

#include <array>
#include <iterator>

namespace sphere::errors {
namespace {

// The number of texts.
constexpr size_t kMessageCount = static_cast<size_t>(MessageId::kCount);

// The texts in MessageId order; read only while the table below is made.
constexpr std::array<std::u16string_view, kMessageCount> Messages() {
  return {
    u"Out of memory",
    u"Invalid pointer operation",
    u"Division by zero",
    u"Range check error",
    u"Integer overflow",
    u"Invalid floating point operation",
    u"Floating point division by zero",
    u"Floating point overflow",
    u"Floating point underflow",
    u"Invalid class typecast",
    u"Access violation",
    u"Privileged instruction",
    u"Control-C hit",
    u"Stack overflow",
    u"Invalid variant type conversion",
    u"Invalid variant operation",
    u"Variant method calls not supported",
    u"Error creating variant or safe array",
    u"Invalid argument",
    u"Variant or safe array index out of bounds",
    u"Assertion failed",
    u"External exception %x",
    u"Interface not supported",
    u"Exception in safecall method",
    u"Object lock not owned",
    u"Monitor support function not initialized",
    u"File not found",
    u"Invalid file name - %s",
    u"Too many open files",
    u"File access denied",
    u"Read beyond end of file",
    u"Disk full",
    u"Invalid numeric input",
    u"I/O error %d",
    u"Access violation at address %p in module '%s'. %s of address %p",
    u"Access violation at address %p. %s of address %p",
    u"Read",
    u"Write",
    u"Exception %s in module %s at %p.\r\n%s%s\r\n",
  };
}

// The units of all texts together.
constexpr size_t TotalLength() {
  size_t length = 0;
  for (const std::u16string_view text : Messages()) length += text.size();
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
    // A copy of the view: the array Messages() returns ends with the loop's first line.
    const std::u16string_view text = Messages()[id];
    for (const char16_t unit : text) packed.units[at++] = unit;
  }
  packed.starts[kMessageCount] = static_cast<uint16_t>(at);
  return packed;
}

// The table the program holds.
constexpr PackedTexts kPacked = Pack();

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
