#include "errors/allocation_failure.h"

#include <new>

#include "errors/signal_error.h"

namespace sphere::errors {

const void* FailedAllocationAddress = nullptr;

void SignalAllocationFailure(const void* address) {
  if (ErrorHook == nullptr) SignalError(1, address);
  FailedAllocationAddress = address;
  throw std::bad_alloc();
}

}  // namespace sphere::errors
