// The error object of a failed input or output.
#pragma once

#include "errors/error_kinds.h"

namespace sphere::errors {

// Takes the pending I/O code and makes an EInOutError with it and its message.
EInOutError* MakeIoError();

}  // namespace sphere::errors
