// Writing a real number in a field of a text stream.
#pragma once

#include <cstdint>

#include "console/text_stream.h"
#include "fpu/extended.h"

namespace sphere::console {

// Puts the value as RealToText formats it, with the spaces of a field wider than 255
// in front. Write failures go to PendingIoError; nothing is raised for any value but
// an unnormal, which no computation produces.
TTextStream& PutReal(TTextStream& stream, fpu::Extended value, int32_t width, int32_t decimals);

}  // namespace sphere::console
