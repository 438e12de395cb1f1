// The real operating-system calls of the system being built for.
#pragma once

#if defined(_WIN32)
#include "platform/windows/system_calls.h"
#else
#include "platform/posix/system_calls.h"
#endif

namespace sphere::platform {

// The calls installed unless a test installs others.
#if defined(_WIN32)
using RealSystemCalls = WindowsSystemCalls;
#else
using RealSystemCalls = PosixSystemCalls;
#endif

}  // namespace sphere::platform
