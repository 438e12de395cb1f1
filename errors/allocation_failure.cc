/*
 * Reports a failed allocation through the error hook when one is set.
 */
#include "errors/allocation_failure.h"

#include "errors/raising.h"
#include "errors/run_state.h"
#include "errors/top_level_handler.h"

namespace sphere::errors {

void SignalAllocationFailure(const void* address) {
  // Has to be chosen before SignalError, which does not return; a null hook leaves nothing to
  // switch.
  if (ErrorHook != nullptr) TakeOverByCallFromNowOn(TakeOverWithoutUnwinding);
  SignalError(kOutOfMemoryNumber, address);
}

}  // namespace sphere::errors
