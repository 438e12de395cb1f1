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

// The reads of a given-back input beyond the stream's own buffer: static, like the
// stream, so that reading allocates nothing.
uint8_t input_block[kInputBlockSize];

// Empties the buffer and reads up to request bytes into it; 0 or the system error code.
// A broken pipe is the end of input (0, nothing delivered). Where unread bytes are given
// back, no later reader sees how much a read took: there the offset is counted on, and a
// read that filled its request is followed by a larger one, up to the input block.
// Stores nothing itself.
uint32_t FillBuffer(TTextStream& stream) {
  stream.position = 0;
  stream.limit = 0;
  stream.bytes = stream.request > kStreamBufferSize ? input_block : stream.buffer;
  uint32_t delivered = 0;
  if (!platform::ReadFile(stream.handle, stream.bytes, stream.request, delivered)) {
    const uint32_t code = platform::GetLastError();
    // A pipe whose writer has gone is the end of input.
    if (code == platform::kErrorBrokenPipe) return 0;
    // Nothing is given back now, so the next reader sees what each read takes.
    stream.fill_offset = kFillOffsetLost;
    stream.request = kStreamBufferSize;
    return code;
  }
  stream.limit = delivered;
  if (stream.fill_offset < 0) return 0;
  stream.fill_offset += delivered;
  if (delivered == stream.request && stream.request < kInputBlockSize) stream.request *= 2;
  return 0;
}

// Steps over the bytes the buffer holds before the first one that stop says to look at,
// without a call per byte. True when it stopped at such a byte, which is then at
// position; false when the buffer ran out first, or the stream is not open for input and
// holds nothing.
template <typename Stop>
bool ScanHeldBytes(TTextStream& stream, Stop stop) {
  if (stream.mode != TStreamMode::kInput) return false;
  const uint8_t* const bytes = stream.bytes;
  const uint32_t limit = stream.limit;
  uint32_t position = stream.position;
  while (position < limit && !stop(bytes[position])) ++position;
  stream.position = position;
  return position < limit;
}

}  // namespace

NextCharResult NextChar(TTextStream& stream) {
  if (stream.mode != TStreamMode::kInput && !EnsureInputOpen(stream)) return kEnd;
  for (;;) {
    if (stream.position < stream.limit) {
      const uint8_t byte = stream.bytes[stream.position];
      // CR LF text ends at a 26, which stays in place, so every later call ends here too;
      // any text ends at the 26 planted at the end of its input.
      if (byte == kEndOfText && (stream.crlf || stream.ended)) {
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
      stream.bytes[stream.position] = kEndOfText;
      stream.limit = stream.position + 1;
      stream.ended = true;
    }
  }
}

void UngetChar(TTextStream& stream) { --stream.position; }

// The bytes held in the buffer are scanned; NextChar only refills it and delivers the end.
bool SkipBlanks(TTextStream& stream) {
  for (;;) {
    const bool stopped = ScanHeldBytes(stream, [](uint8_t byte) { return byte > kLastBlank || byte == kEndOfText; });
    if (stopped && stream.bytes[stream.position] != kEndOfText) return false;
    const NextCharResult next = NextChar(stream);
    if (next.byte > kLastBlank) {
      UngetChar(stream);
      return false;
    }
    if (next.end) return true;
  }
}

// A CR ends no line of its own: CR LF ends at its LF, and a CR just before the end stops
// there as the end does. So only an LF and the end are looked for.
void SkipLine(TTextStream& stream) {
  for (;;) {
    if (ScanHeldBytes(stream, [](uint8_t byte) { return byte == kLf || byte == kEndOfText; }) &&
        stream.bytes[stream.position] == kLf) {
      ++stream.position;
      return;
    }
    const NextCharResult next = NextChar(stream);
    if (next.byte == kLf || next.end) return;
  }
}

}  // namespace sphere::console
