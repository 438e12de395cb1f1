#include "errors/allocation_failure.h"

#include "errors/raising.h"
#include "errors/top_level_handler.h"

namespace sphere::errors {

void SignalAllocationFailure(const void* address) {
  if (ErrorHook != nullptr) take_over_by_call = TakeOverWithoutUnwinding;
  SignalError(kOutOfMemoryNumber, address);
}

}  // namespace sphere::errors
