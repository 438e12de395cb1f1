/*
 * Ends through _exit; a parent's waitpid sees the low 8 bits, 256 as 0.
 */
#include "platform/exit_process.h"

#include <unistd.h>

namespace sphere::platform {

void ExitProcess(int32_t exit_code) { _exit(exit_code); }

}  // namespace sphere::platform
