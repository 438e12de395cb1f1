// Writing the report of an unhandled error to the standard error handle.
#pragma once

#include "errors/error_kinds.h"

namespace sphere::errors {

// Writes out what StdOut holds, checks that write, then writes the report and an empty
// line to the standard error handle. A failing flush raises its own EInOutError from
// here instead.
void ShowErrorReport(const TObject* object, const void* address);

}  // namespace sphere::errors
