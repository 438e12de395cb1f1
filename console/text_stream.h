// The buffered text stream over a standard handle, and its two instances.
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace sphere::console {

// The stream's mode, stored as its 16-bit code.
enum class TStreamMode : uint16_t {
  kClosed = 0xD7B0,
  kInput = 0xD7B1,
  kOutput = 0xD7B2,
};

inline constexpr uint32_t kStreamBufferSize = 128;

// The line end of CR LF text, which the streams write and the run's last lines end with.
inline constexpr uint8_t kCr = 13;
inline constexpr uint8_t kLf = 10;
inline constexpr uint8_t kLineEnd[2] = {kCr, kLf};

// The largest read of an input whose unread bytes are given back at the end of a run:
// reads grow to it from kStreamBufferSize, into a static block of this size.
inline constexpr uint32_t kInputBlockSize = 65536;

// fill_offset when no offset is kept to give unread bytes back to: a handle that is no
// disk file or device, or a give-back done already.
inline constexpr int64_t kNoFillOffset = -1;
// fill_offset when the handle may keep an offset but the probe at the open could not
// learn it: unread bytes cannot be given back, and offset_error says why.
inline constexpr int64_t kFillOffsetUnknown = -2;
// fill_offset once a read has failed: where the handle stands is unknown for the rest of
// the run.
inline constexpr int64_t kFillOffsetLost = -3;

// One standard stream. Every transfer to or from the handle goes through buffer.
struct TTextStream {
  platform::Handle handle;  // from GetStdHandle at the last open
  TStreamMode mode;         // Closed, Input or Output
  bool crlf;                // CR LF text style: CR LF line ends, byte 26 ends input
  uint32_t position;        // input: next byte to deliver; output: bytes held
  uint32_t limit;           // input: valid bytes in buffer
  uint8_t buffer[kStreamBufferSize];
  bool charDevice;          // output: the handle is a character device
  uint8_t* bytes;           // input: what position and limit count in, buffer or the input block
  uint32_t request;         // input: how many bytes the next read asks for
  int64_t fill_offset;      // input: the handle's offset after the last fill, or one of the above
  uint32_t offset_error;    // input: the code of the failed probe, with kFillOffsetUnknown
  bool ended;               // input: the end is at position, delivered or planted by NextChar
};

// Standard input, opened only in mode Input.
extern TTextStream StdIn;
// Standard output, opened only in mode Output.
extern TTextStream StdOut;

// Start-up: sets both streams Closed, so each opens itself on first use, and reads
// SystemCodePage. Runs before any statement uses a stream.
void InitStreams();

}  // namespace sphere::console
