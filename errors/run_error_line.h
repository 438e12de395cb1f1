// The line that a numeric run-time error writes to the standard output handle.
#pragma once

#include <cstdint>
#include <string_view>

namespace sphere::errors {

// "Runtime error" with the code right-aligned to column 17 and the absolute address in
// upper-case hex ending at column 29, at least 8 digits and widened, never cut, when
// the address needs more.
struct RunErrorLine {
  char text[40];
  uint32_t length = 0;
  // The line as a view.
  std::string_view view() const { return {text, length}; }
};

// The line for code and address.
RunErrorLine FormatRunErrorLine(int32_t code, const void* address);

// Writes out what StdOut holds (a failure is ignored), then the line and, in a second
// write, CR LF to the standard output handle.
void WriteRunErrorLine(int32_t code, const void* address);

}  // namespace sphere::errors
