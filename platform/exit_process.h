// The end of the process.
#pragma once

#include <cstdint>

namespace sphere::platform {

// Ends the process at once with exit_code: no exit handlers, no destructors, no flushing
// of anything the program did not flush itself.
[[noreturn]] void ExitProcess(int32_t exit_code);

}  // namespace sphere::platform
