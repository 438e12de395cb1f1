#include "errors/run_error_line.h"

#include <cstring>

#include "console/stream_output.h"
#include "console/text_stream.h"
#include "platform/system_calls.h"

namespace sphere::errors {

RunErrorLine FormatRunErrorLine(int32_t code, const void* address) {
  static constexpr char kTemplate[] = "Runtime error     at 00000000";
  constexpr uint32_t kCodeEnd = 17;  // the code's last digit stands in this column
  RunErrorLine line;
  auto value = reinterpret_cast<uintptr_t>(address);
  uint32_t digits = 0;
  for (uintptr_t rest = value; rest != 0; rest >>= 4) ++digits;
  const uint32_t widened = digits > 8 ? digits - 8 : 0;
  // The prefix through " at ", then the eight zeros moved right by the extra digits.
  std::memcpy(line.text, kTemplate, 21);
  std::memset(line.text + 21, '0', 8 + widened);
  line.length = 29 + widened;
  auto number = static_cast<uint32_t>(code);
  uint32_t column = kCodeEnd;
  do {
    line.text[--column] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0 && column > 14);
  for (uint32_t at = line.length; value != 0; value >>= 4) line.text[--at] = "0123456789ABCDEF"[value & 0xF];
  return line;
}

void WriteRunErrorLine(int32_t code, const void* address) {
  using console::StdOut;
  if (StdOut.mode == console::TStreamMode::Output && StdOut.position > 0) console::DrainBuffer(StdOut);
  const RunErrorLine line = FormatRunErrorLine(code, address);
  uint32_t written = 0;
  platform::WriteFile(platform::GetStdHandle(platform::kStdOutputHandle),
                      reinterpret_cast<const uint8_t*>(line.text), line.length, written);
  static constexpr uint8_t kLineEnd[] = {13, 10};
  platform::WriteFile(platform::GetStdHandle(platform::kStdOutputHandle), kLineEnd, 2, written);
}

}  // namespace sphere::errors
