#include "console/stream_open.h"

#include "console/input_give_back.h"
#include "console/io_result_codes.h"
#include "console/pending_io_error.h"
#include "platform/system_calls.h"

namespace sphere::console {

namespace {

// Binds stream to its standard handle in mode (Input or Output); leaves it Closed when
// there is no usable handle.
void OpenStream(TTextStream& stream, TStreamMode mode) {
  stream.mode = mode;
  stream.position = 0;
  stream.limit = 0;
  const bool input = mode == TStreamMode::kInput;
  stream.handle = platform::GetStdHandle(input ? platform::kStdInputHandle : platform::kStdOutputHandle);
  if (stream.handle == platform::kInvalidHandleValue) {
    stream.mode = TStreamMode::kClosed;
    return;
  }
  // An input handle's type tells only whether unread bytes can be given back at the end:
  // a null handle shows itself at the first read. The first read sets where the bytes go.
  if (input) {
    stream.request = kStreamBufferSize;
    stream.ended = false;
    ProbeInputOffset(stream);
    return;
  }
  const uint32_t type = platform::GetFileType(stream.handle);
  stream.charDevice = type == platform::kFileTypeChar;
  if (type == platform::kFileTypeUnknown) {
    platform::CloseHandle(stream.handle);
    stream.mode = TStreamMode::kClosed;
  }
}

// Opens stream in mode as CR LF text; false, with code pending, when it stays closed:
// whatever the system said, the code of a stream that is not open.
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
