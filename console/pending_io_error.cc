/*
 * Gives each thread its own pending code, starting at 0.
 */
#include "console/pending_io_error.h"

namespace sphere::console {

constinit thread_local int32_t PendingIoError = 0;

}  // namespace sphere::console
