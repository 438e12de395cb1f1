// Formatting an extended real as a right-aligned field.
#pragma once

#include <cstdint>

#include "fpu/extended.h"

namespace sphere::console {

// The longest field text; wider fields get their further spaces when written.
inline constexpr int32_t kMaxFieldText = 255;

// A field text of at most 255 ASCII bytes.
struct RealText {
  uint8_t text[kMaxFieldText];
  int32_t length;
};

// The value as a field: fixed notation with the decimals (capped at 216) for
// magnitudes below 2^120, exponent notation above or for negative decimals, "+Inf",
// "-Inf" or "Nan" for the special values; right-aligned in the width (capped at 255)
// and never cut. Raises no fault for any encoding the x87 accepts as an operand; an
// unnormal or pseudo-zero traps as an invalid operation, as on the x87.
RealText RealToText(fpu::Extended value, int32_t width, int32_t decimals);

}  // namespace sphere::console
