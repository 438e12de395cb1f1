// How every run ends: its components shut down in reverse order of start-up, and a
// run-time error that makes no error object is written as the "Runtime error" line.
#pragma once

#include <cstdint>
#include <string_view>

namespace sphere::errors {

// A component's shut-down step.
using ShutDownStep = void (*)();

// Records, at start-up, the shut-down step of a component that has started.
void AddShutDownStep(ShutDownStep step);

// Writes the "Runtime error" line when a run-time error is due, runs the recorded
// shut-down steps in the reverse order of start-up and ends the process with exit_code.
// Called again from inside a step, it carries on with the steps not yet run and ends
// the process with its own exit code.
[[noreturn]] void EndRun(int32_t exit_code);

// The code address of the numeric run-time error that is due; null while none is.
extern const void* RunErrorAddress;

// Ends the run with run-time error code at address: records the address, then EndRun(code).
[[noreturn]] void EndWithRunError(int32_t code, const void* address);

// "Runtime error" with the code right-aligned to column 17 and the absolute address in
// upper-case hex ending at column 29, at least 8 digits and widened, never cut, when
// the address needs more.
struct RunErrorLine {
  // The prefix of 21 characters and the most digits an address has.
  static constexpr size_t kCapacity = 21 + 2 * sizeof(const void*);
  char text[kCapacity];
  uint32_t length = 0;
  // The line as a view.
  std::string_view view() const { return {text, length}; }
};

// The line for code and address; of a code beyond three digits, only its last three.
RunErrorLine FormatRunErrorLine(int32_t code, const void* address);

// Writes out what StdOut holds (a failure is ignored), then the line and, in a second
// write, CR LF to the standard output handle.
void WriteRunErrorLine(int32_t code, const void* address);

}  // namespace sphere::errors
