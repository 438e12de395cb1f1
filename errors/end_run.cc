#include "errors/end_run.h"

#include <cstdlib>
#include <cstring>

#include "console/stream_output.h"
#include "console/text_stream.h"
#include "errors/message_texts.h"
#include "platform/system_calls.h"

namespace sphere::errors {

const void* RunErrorAddress = nullptr;

namespace {

// The system starts few components; the steps live in a fixed table.
constexpr int kMaxShutDownSteps = 8;
ShutDownStep shut_down_steps[kMaxShutDownSteps];
int started_components = 0;

}  // namespace

void AddShutDownStep(ShutDownStep step) {
  // A start-up of more components than the table holds, a defect, cannot be shut down.
  if (started_components == kMaxShutDownSteps) std::abort();  // GCOVR_EXCL_BR_LINE
  shut_down_steps[started_components++] = step;
}

void EndRun(int32_t exit_code) {
  if (RunErrorAddress != nullptr) {
    const void* address = RunErrorAddress;
    RunErrorAddress = nullptr;
    WriteRunErrorLine(exit_code, address);
  }
  // Each step is taken off the table before it runs, so that an EndRun from inside it
  // goes on with the rest, runs no step twice, and ends the process with its own code.
  while (started_components > 0) shut_down_steps[--started_components]();
  platform::ExitProcess(static_cast<uint32_t>(exit_code));
}

void EndWithRunError(int32_t code, const void* address) {
  RunErrorAddress = address;
  EndRun(code);
}

RunErrorLine FormatRunErrorLine(int32_t code, const void* address) {
  static constexpr std::string_view kPrefix = "Runtime error     at ";
  constexpr uint32_t kCodeEnd = 17;  // the code's last digit stands in this column
  constexpr uint32_t kCodeStart = kCodeEnd - 3;  // a code has at most three digits: 0 to 255
  static_assert(kPrefix.size() + 2 * sizeof address <= RunErrorLine::kCapacity);
  RunErrorLine line;
  std::memcpy(line.text, kPrefix.data(), kPrefix.size());
  const NumberText hex = HexText(reinterpret_cast<uintptr_t>(address), 8);
  for (int32_t i = 0; i < hex.length; ++i) line.text[kPrefix.size() + i] = static_cast<char>(hex.text[i]);
  line.length = static_cast<uint32_t>(kPrefix.size() + hex.length);
  auto number = static_cast<uint32_t>(code);
  uint32_t column = kCodeEnd;
  do {
    line.text[--column] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0 && column > kCodeStart);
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
