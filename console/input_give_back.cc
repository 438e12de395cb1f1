#include "console/input_give_back.h"

#include "platform/system_calls.h"

namespace sphere::console {

namespace {

// Sets the offset unread bytes back from where the reads left it, if it is still there.
// Apart, and never inlined, so that the common end, with nothing unread, does not pay for
// guarding the stack of its local.
[[gnu::noinline]] uint32_t MoveBack(platform::Handle handle, int64_t fill_offset, uint32_t unread) {
  int64_t offset = 0;
  if (!platform::SetFilePointerEx(handle, 0, &offset, platform::kFileCurrent)) return platform::GetLastError();
  // Moved by another reader of the same open file since the fill: the place is its own.
  if (offset != fill_offset) return 0;
  if (!platform::SetFilePointerEx(handle, fill_offset - unread, nullptr, platform::kFileBegin)) {
    return platform::GetLastError();
  }
  return 0;
}

}  // namespace

void ProbeInputOffset(TTextStream& stream) {
  stream.fill_offset = kNoFillOffset;
  stream.offset_error = 0;
  const uint32_t type = platform::GetFileType(stream.handle);
  if (type == platform::kFileTypeUnknown) {
    // A type the system cannot name without failing is no file or device.
    if (const uint32_t code = platform::GetLastError(); code != 0) {
      stream.fill_offset = kFillOffsetUnknown;
      stream.offset_error = code;
    }
    return;
  }
  // A character device's offset, where it keeps one, does not count the bytes read.
  if (type != platform::kFileTypeDisk) return;
  // Asked straight into the field: the call sets it only when it succeeds.
  if (!platform::SetFilePointerEx(stream.handle, 0, &stream.fill_offset, platform::kFileCurrent)) {
    stream.fill_offset = kFillOffsetUnknown;
    stream.offset_error = platform::GetLastError();
  }
}

uint32_t GiveBackUnreadInput(TTextStream& stream) {
  if (stream.mode != TStreamMode::kInput) return 0;
  const int64_t fill_offset = stream.fill_offset;
  if (fill_offset == kNoFillOffset || fill_offset == kFillOffsetLost) return 0;
  stream.fill_offset = kNoFillOffset;  // the end of a run may come here twice
  const uint32_t unread = stream.limit - stream.position - (stream.ended ? 1 : 0);
  if (unread == 0) return 0;
  if (fill_offset == kFillOffsetUnknown) return stream.offset_error;
  return MoveBack(stream.handle, fill_offset, unread);
}

}  // namespace sphere::console
