// Operating-system handles for the standard descriptors.
#pragma once

#include <cstdint>

namespace sphere::platform {

// A handle: on POSIX a descriptor number plus one, so that 0 is the null handle a process
// gets when it was started without that descriptor; on Windows the handle's value, whose
// low 32 bits are all that is significant.
using Handle = int32_t;

// The null handle: every call on it fails as a call on an invalid handle does.
inline constexpr Handle kNullHandle = 0;
// What GetStdHandle gives when it fails.
inline constexpr Handle kInvalidHandleValue = -1;

// Standard handle numbers as GetStdHandle takes them.
inline constexpr int32_t kStdInputHandle = -10;
inline constexpr int32_t kStdOutputHandle = -11;
inline constexpr int32_t kStdErrorHandle = -12;

}  // namespace sphere::platform
