#include "console/stream_input.h"

#include "console/pending_io_error.h"
#include "console/stream_open.h"
#include "platform/system_calls.h"
#include "platform/system_error.h"

namespace sphere::console {

namespace {

// Byte 26 (Ctrl+Z) ends text input for good.
constexpr uint8_t kEndOfText = 26;

constexpr NextCharResult kEnd{kEndOfText, true};

// Empties the buffer and reads up to 128 bytes into it; 0 or the system error code.
// A broken pipe is the end of input (0, nothing delivered). Stores nothing itself.
uint32_t FillBuffer(TTextStream& stream) {
  stream.position = 0;
  stream.limit = 0;
  uint32_t delivered = 0;
  if (platform::ReadFile(stream.handle, stream.buffer, kStreamBufferSize, delivered)) {
    stream.limit = delivered;
    return 0;
  }
  const uint32_t code = platform::GetLastError();
  return code == platform::kErrorBrokenPipe ? 0 : code;
}

}  // namespace

NextCharResult NextChar(TTextStream& stream) {
  if (stream.mode != TStreamMode::kInput && !EnsureInputOpen(stream)) return kEnd;
  for (;;) {
    if (stream.position < stream.limit) {
      const uint8_t byte = stream.buffer[stream.position];
      // The 26 stays in place, so every later call ends here too.
      if (byte == kEndOfText) return kEnd;
      ++stream.position;
      return {byte, false};
    }
    if (const uint32_t code = FillBuffer(stream); code != 0) {
      PendingIoError = static_cast<int32_t>(code);
      return kEnd;
    }
    if (stream.limit == 0) {
      // Plant a 26 so the end is final and the handle is never read again.
      stream.buffer[stream.position] = kEndOfText;
      stream.limit = stream.position + 1;
      return kEnd;
    }
  }
}

void UngetChar(TTextStream& stream) { --stream.position; }

bool SkipBlanks(TTextStream& stream) {
  for (;;) {
    const NextCharResult next = NextChar(stream);
    if (next.byte > kLastBlank) {
      UngetChar(stream);
      return false;
    }
    if (next.end) return true;
  }
}

bool SkipLine(TTextStream& stream) {
  for (;;) {
    NextCharResult next = NextChar(stream);
    if (next.byte == kLf || next.end) return next.end;
    if (next.byte == kCr) {
      next = NextChar(stream);
      if (next.byte == kLf || next.end) return next.end;
      UngetChar(stream);
    }
  }
}

void ReturnUnreadInput(TTextStream& stream, bool ended) {
  if (stream.mode != TStreamMode::kInput) return;
  const uint32_t unread = stream.limit - stream.position - (ended ? 1 : 0);
  // A pipe or a terminal cannot give bytes back; only a disk file has an offset to move.
  if (unread == 0 || platform::GetFileType(stream.handle) != platform::kFileTypeDisk) return;
  // Nothing the run wrote depends on it: a failure leaves the offset where it is.
  (void)platform::SetFilePointerEx(stream.handle, -static_cast<int64_t>(unread));
}

}  // namespace sphere::console
