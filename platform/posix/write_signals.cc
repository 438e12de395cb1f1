/*
 * Ignores, for the whole process, the signals a failing write can raise, so that the write returns
 * an error.
 */
#include "platform/write_signals.h"

#include <csignal>

namespace sphere::platform {

void IgnoreWriteSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace sphere::platform
