#include "console/stream_output.h"

#include <cstring>
#include <memory>
#include <new>

#include "console/pending_io_error.h"
#include "console/stream_open.h"
#include "console/system_code_page.h"
#include "platform/system_calls.h"
#include "platform/system_error.h"

namespace sphere::console {

namespace {

// The run PutSpaces writes from, 64 spaces.
constexpr uint8_t kSpaceRun[64] = {
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
};
constexpr int32_t kSpaceRunLength = sizeof kSpaceRun;

// The most bytes one UTF-16 unit becomes in any code page a system may have (GB18030's four).
constexpr size_t kMaxBytesPerUnit = 4;
// Stack room for a converted text; longer ones are converted into the heap.
constexpr int32_t kLocalTextBytes = 256;

// Drains the buffer, storing a failure's code.
void DrainAndStore(TTextStream& stream) {
  if (const uint32_t code = DrainBuffer(stream); code != 0) PendingIoError = static_cast<int32_t>(code);
}

}  // namespace

TTextStream& PutBytes(TTextStream& stream, const uint8_t* bytes, int32_t count) {
  if (stream.mode != TStreamMode::kOutput && !EnsureOutputOpen(stream)) return stream;
  uint32_t left = static_cast<uint32_t>(count);
  for (;;) {
    const uint32_t room = kStreamBufferSize - stream.position;
    if (room > left) {
      if (left != 0) std::memcpy(stream.buffer + stream.position, bytes, left);
      stream.position += left;
      return stream;
    }
    // Exactly fill the buffer and write it out at once.
    std::memcpy(stream.buffer + stream.position, bytes, room);
    stream.position = kStreamBufferSize;
    bytes += room;
    left -= room;
    if (const uint32_t code = DrainBuffer(stream); code != 0) {
      PendingIoError = static_cast<int32_t>(code);
      return stream;
    }
  }
}

TTextStream& PutSpaces(TTextStream& stream, int32_t count) {
  while (count > kSpaceRunLength) {
    PutBytes(stream, kSpaceRun, kSpaceRunLength);
    count -= kSpaceRunLength;
    if (PendingIoError != 0) return stream;
  }
  if (count > 0) PutBytes(stream, kSpaceRun, count);
  return stream;
}

TTextStream& PutPadded(TTextStream& stream, const uint8_t* text, int32_t length, int32_t width) {
  PutSpaces(stream, width - length);
  return PutBytes(stream, text, length);
}

TTextStream& PutText(TTextStream& stream, std::u16string_view text) {
  // A short text, as all of the program's own are, converts in one call into the stack.
  if (text.size() <= kLocalTextBytes / kMaxBytesPerUnit) {
    uint8_t local[kLocalTextBytes];
    return PutBytes(stream, local, platform::WideCharToMultiByte(SystemCodePage, text, local, kLocalTextBytes));
  }
  const int32_t size = platform::WideCharToMultiByte(SystemCodePage, text, nullptr, 0);
  if (size == 0) return PutBytes(stream, nullptr, 0);
  const std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (!bytes) {
    // A stream operation never raises; the failure becomes a pending code.
    PendingIoError = static_cast<int32_t>(platform::kErrorNotEnoughMemory);
    return stream;
  }
  const int32_t converted = platform::WideCharToMultiByte(SystemCodePage, text, bytes.get(), size);
  return PutBytes(stream, bytes.get(), converted);
}

TTextStream& PutLineEnd(TTextStream& stream) {
  // Opened first: the open sets the text style. CR LF text ends a line with both bytes,
  // other text with the LF alone.
  if (stream.mode != TStreamMode::kOutput && !EnsureOutputOpen(stream)) return stream;
  const int32_t skipped = stream.crlf ? 0 : 1;
  PutBytes(stream, kLineEnd + skipped, static_cast<int32_t>(sizeof kLineEnd) - skipped);
  EndStatement(stream);
  return stream;
}

void EndStatement(TTextStream& stream) {
  if (stream.mode == TStreamMode::kOutput && stream.charDevice) DrainAndStore(stream);
}

void FlushOutput(TTextStream& stream) {
  if (stream.mode == TStreamMode::kOutput) DrainAndStore(stream);
}

uint32_t DrainBuffer(TTextStream& stream) {
  if (stream.position == 0) return 0;
  uint32_t written = 0;
  const bool ok = platform::WriteFile(stream.handle, stream.buffer, stream.position, written);
  // Held bytes are dropped on failure too: later writes start with an empty buffer.
  stream.position = 0;
  return ok ? 0 : platform::GetLastError();
}

void CloseStream(TTextStream& stream) { FlushOutput(stream); }

void CloseOutputHandle([[maybe_unused]] TTextStream& stream) {
#if !defined(_WIN32)
  if (stream.mode != TStreamMode::kOutput) return;
  stream.mode = TStreamMode::kClosed;
  if (!platform::CloseHandle(stream.handle) && PendingIoError == 0) {
    PendingIoError = static_cast<int32_t>(platform::GetLastError());
  }
#endif
}

void DrainIgnoringFailure(TTextStream& stream) {
  if (stream.mode == TStreamMode::kOutput) DrainBuffer(stream);
}

}  // namespace sphere::console
