// Broken pipes as write failures rather than a killing signal.
#pragma once

namespace sphere::platform {

// Ignores SIGPIPE for the whole process, so a write to a pipe whose reader has gone
// fails with EPIPE and takes the failed-write path. The entry point calls it first.
void IgnoreBrokenPipeSignal();

}  // namespace sphere::platform
