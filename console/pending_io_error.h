// The pending I/O result code of the calling thread.
#pragma once

#include <cstdint>

namespace sphere::console {

// 0 when nothing is pending; a failing stream operation stores its code here,
// replacing any code already pending, and IoCheck takes it.
extern thread_local constinit int32_t PendingIoError;

}  // namespace sphere::console
