// Signalling a run-time error by its number.
#pragma once

#include <cstdint>

namespace sphere::errors {

// Turns an error number (0 to 127) and a code address into a raised error object.
using ErrorHookFunction = void (*)(uint8_t number, const void* address);

// Installed by InstallErrorKinds, removed by RemoveErrorKinds; null outside that span.
extern ErrorHookFunction ErrorHook;

// Signals error number (only its low seven bits count) at code address: through
// ErrorHook when installed, otherwise, or when the hook returns, as a numeric run-time
// error. Never returns.
[[noreturn]] void SignalError(uint8_t number, const void* address);

}  // namespace sphere::errors
