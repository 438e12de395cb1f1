/*
 * Builds the run-time error line in a fixed buffer and writes it straight to the standard output
 * handle, past the StdOut stream. What that stream still holds is drained first, so that earlier
 * output stands before the line.
 */
#include "errors/run_error_line.h"

#include <cstring>
#include <string_view>

#include "console/stream_output.h"
#include "console/text_stream.h"
#include "errors/number_text.h"
#include "platform/system_calls.h"

namespace sphere::errors {

RunErrorLine FormatRunErrorLine(int32_t code, const void* address) {
  static constexpr std::string_view kPrefix = "Runtime error     at ";
  constexpr uint32_t kCodeEnd = 17;  // the code's last digit stands in this column
  // The prefix takes 21 characters and the address at most 16 digits, so 37 of the 40 are the most
  // that is used.
  RunErrorLine line;
  std::memcpy(line.text, kPrefix.data(), kPrefix.size());
  const NumberText hex = HexText(reinterpret_cast<uintptr_t>(address), 8);
  for (int32_t i = 0; i < hex.length; ++i) line.text[kPrefix.size() + i] = static_cast<char>(hex.text[i]);
  line.length = static_cast<uint32_t>(kPrefix.size() + hex.length);
  auto number = static_cast<uint32_t>(code);
  uint32_t column = kCodeEnd;
  // Fills the blanks of the prefix from the right, in columns 16 down to 14: 216 takes all three,
  // 3 only column 16. Stopping at 14 keeps the digits off the word "error".
  do {
    line.text[--column] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0 && column > 14);
  return line;
}

void WriteRunErrorLine(int32_t code, const void* address) {
  console::DrainIgnoringFailure(console::StdOut);
  const RunErrorLine line = FormatRunErrorLine(code, address);
  uint32_t written = 0;
  platform::WriteFile(platform::GetStdHandle(platform::kStdOutputHandle),
                      reinterpret_cast<const uint8_t*>(line.text), line.length, written);
  platform::WriteFile(platform::GetStdHandle(platform::kStdOutputHandle), console::kLineEnd, sizeof console::kLineEnd,
                      written);
}

}  // namespace sphere::errors
