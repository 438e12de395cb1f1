// The I/O check that ends every input or output statement.
#pragma once

#include <cstdint>

namespace sphere::errors {

// Returns PendingIoError and sets it to 0.
int32_t TakePendingIoError();

// Returns at once when no I/O code is pending; otherwise signals error number 0 at the
// address IoCheck returns to, the point after the check in the failing statement.
void IoCheck();

}  // namespace sphere::errors
