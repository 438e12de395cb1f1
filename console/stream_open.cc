#include "console/stream_open.h"

#include "console/pending_io_error.h"
#include "platform/system_calls.h"

namespace sphere::console {

namespace {

// The code stored when an input stream cannot be opened.
constexpr int32_t kInputNotOpen = 104;
// The code stored when an output stream cannot be opened.
constexpr int32_t kOutputNotOpen = 105;

}  // namespace

bool EnsureInputOpen(TTextStream& stream) {
  stream.crlf = true;
  OpenStream(stream, TStreamMode::Input);
  if (stream.mode == TStreamMode::Input) return true;
  PendingIoError = kInputNotOpen;
  return false;
}

bool EnsureOutputOpen(TTextStream& stream) {
  stream.crlf = true;
  OpenStream(stream, TStreamMode::Output);
  if (stream.mode == TStreamMode::Output) return true;
  PendingIoError = kOutputNotOpen;
  return false;
}

void OpenStream(TTextStream& stream, TStreamMode mode) {
  stream.mode = mode;
  stream.position = 0;
  stream.limit = 0;
  stream.charDevice = false;
  const bool input = mode == TStreamMode::Input;
  stream.handle = platform::GetStdHandle(input ? platform::kStdInputHandle : platform::kStdOutputHandle);
  if (stream.handle == platform::kInvalidHandleValue) {
    stream.mode = TStreamMode::Closed;
    PendingIoError = static_cast<int32_t>(platform::GetLastError());
    return;
  }
  // An input handle is never asked its type: a null handle shows itself at the first read.
  if (input) return;
  const uint32_t type = platform::GetFileType(stream.handle);
  if (type == platform::kFileTypeUnknown) {
    platform::CloseHandle(stream.handle);
    stream.mode = TStreamMode::Closed;
    PendingIoError = kOutputNotOpen;
    return;
  }
  stream.charDevice = type == platform::kFileTypeChar;
}

}  // namespace sphere::console
