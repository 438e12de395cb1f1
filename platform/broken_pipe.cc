/*
 * Replaces the process-wide SIGPIPE disposition with SIG_IGN, which programs started through exec
 * inherit.
 */
#include "platform/broken_pipe.h"

#include <csignal>

namespace sphere::platform {

void IgnoreBrokenPipeSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace sphere::platform
