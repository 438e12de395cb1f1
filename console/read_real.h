// Reading a real number from a text stream.
#pragma once

#include "console/text_stream.h"
#include "fpu/extended.h"

namespace sphere::console {

// Skips blanks and reads one token of at most 64 bytes as a real. +0 at the end of
// input; a malformed token, or one longer than 64 characters, sets PendingIoError to
// kInvalidNumericInput; an overflow of the extended range traps out of the call.
fpu::Extended ReadReal(TTextStream& stream);

}  // namespace sphere::console
