/*
 * Ends the process through the Windows API; a negative code keeps its bits, so -1 becomes
 * 0xFFFFFFFF.
 */
#include "platform/exit_process.h"

#include <windows.h>

namespace sphere::platform {

void ExitProcess(int32_t exit_code) { ::ExitProcess(static_cast<UINT>(exit_code)); }

}  // namespace sphere::platform
