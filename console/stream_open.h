// Opening the standard streams on first use.
#pragma once

#include "console/text_stream.h"

namespace sphere::console {

// Opens a stream that is not in mode Input; false, with kInputNotOpen pending, when it
// stays closed.
bool EnsureInputOpen(TTextStream& stream);
// Opens a stream that is not in mode Output; false, with kOutputNotOpen pending, when
// it stays closed.
bool EnsureOutputOpen(TTextStream& stream);

}  // namespace sphere::console
