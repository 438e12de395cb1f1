// Broken pipes and file-size limits as write failures rather than killing signals.
#pragma once

namespace sphere::platform {

// Ignores SIGPIPE and SIGXFSZ for the whole process, so a write to a pipe whose reader
// has gone fails with EPIPE, and a write past the file-size limit with EFBIG, and each
// takes the failed-write path. The entry point calls it first.
void IgnoreWriteSignals();

}  // namespace sphere::platform
