#include "errors/io_check.h"

#include "console/pending_io_error.h"
#include "errors/signal_error.h"

namespace sphere::errors {

int32_t TakePendingIoError() {
  const int32_t code = console::PendingIoError;
  console::PendingIoError = 0;
  return code;
}

// Never inlined: its own return address is the statement's code address.
[[gnu::noinline]] void IoCheck() {
  if (console::PendingIoError == 0) return;
  SignalError(0, __builtin_return_address(0));
}

}  // namespace sphere::errors
