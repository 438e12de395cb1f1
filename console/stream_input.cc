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

// After a fill: where it left the handle's offset. Only a disk file or device keeps an
// offset that counts the bytes read (a character device's need not); after the end of
// input nothing is left to give back; after a failed read the place is unknown for good.
void NoteFillOffset(TTextStream& stream, bool read_failed) {
  if (stream.fill_offset == kFillOffsetLost) return;
  if (read_failed) {
    stream.fill_offset = kFillOffsetLost;
    return;
  }
  stream.fill_offset = kNoFillOffset;
  if (stream.limit == 0 || platform::GetFileType(stream.handle) != platform::kFileTypeDisk) return;
  int64_t offset = 0;
  // An offset short of the bytes just read was moved by another reader meanwhile.
  if (platform::SetFilePointerEx(stream.handle, 0, &offset, platform::kFileCurrent) && offset >= stream.limit) {
    stream.fill_offset = offset;
  }
}

// Empties the buffer and reads up to 128 bytes into it; 0 or the system error code.
// A broken pipe is the end of input (0, nothing delivered). Notes where the read left a
// disk file's offset, for the give-back. Stores nothing itself.
uint32_t FillBuffer(TTextStream& stream) {
  stream.position = 0;
  stream.limit = 0;
  uint32_t delivered = 0;
  uint32_t code = 0;
  if (platform::ReadFile(stream.handle, stream.buffer, kStreamBufferSize, delivered)) {
    stream.limit = delivered;
  } else {
    code = platform::GetLastError();
    // A pipe whose writer has gone is the end of input.
    if (code == platform::kErrorBrokenPipe) code = 0;
  }
  NoteFillOffset(stream, code != 0);
  return code;
}

}  // namespace

NextCharResult NextChar(TTextStream& stream) {
  if (stream.mode != TStreamMode::kInput && !EnsureInputOpen(stream)) return kEnd;
  for (;;) {
    if (stream.position < stream.limit) {
      const uint8_t byte = stream.buffer[stream.position];
      // The 26 stays in place, so every later call ends here too.
      if (byte == kEndOfText) {
        stream.ended = true;
        return kEnd;
      }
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

void SkipLine(TTextStream& stream) {
  for (;;) {
    NextCharResult next = NextChar(stream);
    if (next.byte == kLf || next.end) return;
    if (next.byte == kCr) {
      next = NextChar(stream);
      if (next.byte == kLf || next.end) return;
      UngetChar(stream);
    }
  }
}

uint32_t GiveBackUnreadInput(TTextStream& stream) {
  if (stream.mode != TStreamMode::kInput || stream.fill_offset < 0) return 0;
  const int64_t fill_offset = stream.fill_offset;
  stream.fill_offset = kNoFillOffset;  // the end of a run may come here twice
  const uint32_t unread = stream.limit - stream.position - (stream.ended ? 1 : 0);
  if (unread == 0) return 0;
  int64_t offset = 0;
  if (!platform::SetFilePointerEx(stream.handle, 0, &offset, platform::kFileCurrent)) return platform::GetLastError();
  // Moved by another reader of the same open file since the fill: the place is its own.
  if (offset != fill_offset) return 0;
  if (!platform::SetFilePointerEx(stream.handle, fill_offset - unread, nullptr, platform::kFileBegin)) {
    return platform::GetLastError();
  }
  return 0;
}

}  // namespace sphere::console
