// The I/O result codes that the streams store themselves; every other code they store
// is the operating system's.
#pragma once

#include <cstdint>

namespace sphere::console {

// An input stream that cannot be opened.
inline constexpr int32_t kInputNotOpen = 104;
// An output stream that cannot be opened.
inline constexpr int32_t kOutputNotOpen = 105;
// A token that is no number ("Invalid numeric input").
inline constexpr int32_t kInvalidNumericInput = 106;

}  // namespace sphere::console
