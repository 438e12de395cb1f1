/*
 * Offers a seven-bit error number to the hook first, then ends in RunError with its code.
 */
#include "errors/signal_error.h"

#include "console/pending_io_error.h"
#include "errors/error_numbers.h"
#include "errors/run_error.h"

namespace sphere::errors {

ErrorHookFunction ErrorHook = nullptr;

void SignalError(uint8_t number, const void* address) {
  number &= 0x7F;
  if (ErrorHook != nullptr) ErrorHook(number, address);
  int32_t code;
  if (number == 0) {
    // Keeps the low byte: 232 stays 232, 256 gives 0.
    code = console::PendingIoError & 0xFF;
  } else if (number < RunErrorCodes.size()) {
    code = RunErrorCodes[number];
  } else {
    code = number;
  }
  RunError(code, address);
}

}  // namespace sphere::errors
