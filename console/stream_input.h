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

}  // namespace sphere::console
