#include "errors/allocation_failure.h"

#include "errors/raise_at.h"
#include "errors/signal_error.h"
#include "errors/top_level_handler.h"

namespace sphere::errors {

void SignalAllocationFailure(const void* address) {
  if (ErrorHook != nullptr) TakeOverByCall = TakeOverWithoutUnwinding;
  SignalError(1, address);
}

}  // namespace sphere::errors
