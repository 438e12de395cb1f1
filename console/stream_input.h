// Reading bytes, blanks and lines from a text stream.
#pragma once

#include <cstdint>

#include "console/text_stream.h"

namespace sphere::console {

// Bytes up to the space are blanks; every other byte belongs to a token.
inline constexpr uint8_t kLastBlank = 32;

// A byte from NextChar; at the end of input the byte is 26 and end is set.
struct NextCharResult {
  uint8_t byte;
  bool end;
};

// The next input byte, opening the stream and refilling its buffer as needed.
NextCharResult NextChar(TTextStream& stream);
// Steps back over the byte NextChar has just delivered.
void UngetChar(TTextStream& stream);
// Skips bytes 0 to 32, across line ends; true when the input ended first.
bool SkipBlanks(TTextStream& stream);
// Consumes the rest of the current line, through its LF.
void SkipLine(TTextStream& stream);
// At the end of a run: sets a disk file's or device's offset to the first byte the
// buffer holds unread, so that the next reader starts just past the last byte consumed;
// the 26 at which the input ended counts as consumed. Only when the offset is still where
// the last fill left it (another reader of the same open file keeps its place), never
// after a failed read, and once. 0 or the system error code; stores nothing itself.
uint32_t GiveBackUnreadInput(TTextStream& stream);

}  // namespace sphere::console
