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
// Consumes the rest of the current line, through its LF; true when the input ended first.
bool SkipLine(TTextStream& stream);
// At the normal end: moves a disk file's offset back over the bytes the buffer holds
// unread, so that the next reader starts just past the last byte consumed. ended tells
// that the input ended at the buffer's position: the 26 there is no unread byte (a
// planted one is not in the file, a real one ended the input).
void ReturnUnreadInput(TTextStream& stream, bool ended);

}  // namespace sphere::console
