// Reading a real number from a text stream.
#pragma once

#include "console/text_stream.h"
#include "fpu/extended.h"

namespace sphere::console {

// Skips blanks and reads one token of at most 64 bytes as a real. +0 at the end of
// input; a malformed or longer token sets PendingIoError to 106; an overflow of the
// extended range traps out of the call.
fpu::Extended ReadReal(TTextStream& stream);

}  // namespace sphere::console
