/*
 * Routes a failed allocation to SignalError, switching how it is taken over when ErrorHook is set.
 */
#include "errors/allocation_failure.h"

#include "errors/error_machinery.h"
#include "errors/raising.h"

namespace sphere::errors {

void SignalAllocationFailure(const void* address) {
  // Must come first, since SignalError never returns here.
  if (ErrorHook != nullptr) TakeOverByCallFromNowOn();
  SignalError(kOutOfMemoryNumber, address);
}

}  // namespace sphere::errors
