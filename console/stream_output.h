// Writing bytes, spaces, text and line ends to a text stream, and flushing it.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/text_stream.h"

namespace sphere::console {

// Appends count bytes, writing the buffer out each time it fills.
TTextStream& PutBytes(TTextStream& stream, const uint8_t* bytes, int32_t count);
// Appends count spaces in pieces of at most 64; 0 or less writes nothing.
TTextStream& PutSpaces(TTextStream& stream, int32_t count);
// Appends width - length spaces when that is above 0, then the text (at most 255 bytes).
TTextStream& PutPadded(TTextStream& stream, const uint8_t* text, int32_t length, int32_t width);
// Appends a UTF-16 text converted to the system code page.
TTextStream& PutText(TTextStream& stream, std::u16string_view text);
// Appends CR LF and ends the statement.
TTextStream& PutLineEnd(TTextStream& stream);
// Ends a write statement: writes the buffer out on a character device.
void EndStatement(TTextStream& stream);
// Writes the buffer out whatever the handle is.
void FlushOutput(TTextStream& stream);
// Writes the held bytes out and empties the buffer; 0 or the system error code.
// Stores nothing in PendingIoError.
uint32_t DrainBuffer(TTextStream& stream);
// Writes out what an output stream holds at the normal end; the handle stays open.
void CloseStream(TTextStream& stream);
// After the last flush of a normal run, on POSIX: closes an output stream's handle and
// stores a failure's code unless one is pending, since some file systems report a lost
// write only at the close; the stream is Closed after it. On Windows a lost write fails
// at WriteFile itself, and this does nothing.
void CloseOutputHandle(TTextStream& stream);
// Writes out what an output stream holds, forgetting a failure: for the last line of a
// run, when a failure has nowhere left to go.
void DrainIgnoringFailure(TTextStream& stream);

}  // namespace sphere::console
