// The fault that an unmasked floating-point exception raises.
#pragma once

#include <cstdint>

#include "fpu/float_status.h"

namespace sphere::fpu {

// Thrown in place of a result: the exception flag that trapped and the code address of
// the operation. Deliberately not a std::exception, so that nothing but the top-level
// handler mistakes it for an ordinary error.
struct FloatingPointFault {
  ExceptionFlag flag;   // one flag: the highest-priority unmasked one the operation raised
  const void* address;  // the caller of the trapping operation
};

}  // namespace sphere::fpu
