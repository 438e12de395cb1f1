// The error object of a failed input or output.
#pragma once

#include "errors/error_kinds.h"
#include "errors/reserved_errors.h"

namespace sphere::errors {

// Takes the pending I/O code and makes an EInOutError with it and its message.
EInOutError* MakeIoError();

// The same object made in slot, without allocating.
EInOutError* PlaceIoError(ReservedError slot);

}  // namespace sphere::errors
