// Giving unread input back: a run whose standard input is a disk file or device leaves
// its offset just past the last byte the dialogue consumed, so that the next run reads on.
#pragma once

#include <cstdint>

#include "console/text_stream.h"

namespace sphere::console {

// At the open of an input stream: learns whether its handle keeps an offset and, if it
// does, where the offset stands, into fill_offset; the reads then count it on. A probe
// that fails on a handle that may keep one leaves kFillOffsetUnknown and its code.
void ProbeInputOffset(TTextStream& stream);
// At the end of a run: sets the offset to the first byte the buffer holds unread; the 26
// at which the input ended counts as consumed. Only when the offset is still where the
// reads left it (another reader of the same open file keeps its place), never after a
// failed read, and once. 0 or the system error code, also when bytes are left unread that
// cannot be given back because the probe failed; stores nothing itself.
uint32_t GiveBackUnreadInput(TTextStream& stream);

}  // namespace sphere::console
