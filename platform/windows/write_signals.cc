#include "platform/write_signals.h"

namespace sphere::platform {

// Windows sends no signal for either: a write to a pipe whose reader has gone already
// fails with ERROR_NO_DATA, and one past a file's limit with the file system's own code.
void IgnoreWriteSignals() {}

}  // namespace sphere::platform
