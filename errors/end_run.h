// The end of every run.
#pragma once

#include <cstdint>

namespace sphere::errors {

// Ends the process with exit_code.
[[noreturn]] void EndRun(int32_t exit_code);

}  // namespace sphere::errors
