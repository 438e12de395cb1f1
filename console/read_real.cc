#include "console/read_real.h"

#include <cstdint>

#include "console/io_result_codes.h"
#include "console/pending_io_error.h"
#include "console/stream_input.h"
#include "console/text_to_real.h"

namespace sphere::console {

namespace {

// The longest token; a longer run of token bytes is invalid input.
constexpr int32_t kMaxTokenLength = 64;

}  // namespace

fpu::Extended ReadReal(TTextStream& stream) {
  if (SkipBlanks(stream)) return fpu::MakeExtended(false, 0, 0);

  uint8_t token[kMaxTokenLength];
  int32_t length = 0;
  while (length < kMaxTokenLength) {
    const NextCharResult next = NextChar(stream);
    if (next.end) break;
    if (next.byte <= kLastBlank) {
      UngetChar(stream);  // the blank that ends the token stays in the stream
      break;
    }
    token[length++] = next.byte;
  }
  if (length == kMaxTokenLength) {
    // A token byte after the 64th makes the token too long: rejected before any
    // conversion, so no overflow of the cut token comes first. The byte stays unread.
    const NextCharResult next = NextChar(stream);
    if (!next.end) {
      UngetChar(stream);
      if (next.byte > kLastBlank) {
        PendingIoError = kInvalidNumericInput;
        return fpu::MakeExtended(false, 0, 0);
      }
    }
  }

  const TextToRealResult result = TextToReal(token, length);
  if (result.error_position != 0) PendingIoError = kInvalidNumericInput;
  return result.value;
}

}  // namespace sphere::console
