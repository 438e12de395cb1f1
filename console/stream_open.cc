#include "console/stream_open.h"

#include "console/input_give_back.h"
#include "console/io_result_codes.h"
#include "console/pending_io_error.h"
#include "platform/system_calls.h"

namespace sphere::console {

namespace {

// Binds stream to its standard handle in mode (Input or Output); leaves it Closed,
// with a code pending, when there is no usable handle.
void OpenStream(TTextStream& stream, TStreamMode mode) {
  stream.mode = mode;
  stream.position = 0;
  stream.limit = 0;
  stream.charDevice = false;
  const bool input = mode == TStreamMode::kInput;
  stream.handle = platform::GetStdHandle(input ? platform::kStdInputHandle : platform::kStdOutputHandle);
  if (stream.handle == platform::kInvalidHandleValue) {
    stream.mode = TStreamMode::kClosed;
    PendingIoError = static_cast<int32_t>(platform::GetLastError());
    return;
  }
  // An input handle's type tells only whether unread bytes can be given back at the end:
  // a null handle shows itself at the first read.
  if (input) {
    stream.bytes = stream.buffer;
    stream.request = kStreamBufferSize;
    stream.ended = false;
    ProbeInputOffset(stream);
    return;
  }
  const uint32_t type = platform::GetFileType(stream.handle);
  if (type == platform::kFileTypeUnknown) {
    platform::CloseHandle(stream.handle);
    stream.mode = TStreamMode::kClosed;
    PendingIoError = kOutputNotOpen;
    return;
  }
  stream.charDevice = type == platform::kFileTypeChar;
}

// Opens stream in mode as CR LF text; false, with code pending, when it stays closed.
bool EnsureOpen(TTextStream& stream, TStreamMode mode, int32_t code) {
  stream.crlf = true;
  OpenStream(stream, mode);
  if (stream.mode == mode) return true;
  PendingIoError = code;
  return false;
}

}  // namespace

bool EnsureInputOpen(TTextStream& stream) { return EnsureOpen(stream, TStreamMode::kInput, kInputNotOpen); }

bool EnsureOutputOpen(TTextStream& stream) { return EnsureOpen(stream, TStreamMode::kOutput, kOutputNotOpen); }

}  // namespace sphere::console
