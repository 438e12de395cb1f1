// The top-level handler: the one place where every error of the run ends up.
#pragma once

#include "errors/error_kinds.h"

namespace sphere::errors {

// Installs the top-level handler (for raised errors, trapped floating-point exceptions
// and processor faults) and runs program under it. Every error that leaves program is
// reported through ReportHook or ends the run with its run-time error; program itself
// is expected to end the run.
[[noreturn]] void RunUnderTopLevelHandler(void (*program)());

// As RunUnderTopLevelHandler, but leaves the process's fault signals to their owner:
// for a harness that runs program in-process, where processor faults are its own.
[[noreturn]] void RunUnderTopLevelCatch(void (*program)());

// Takes an error over by a call instead of a throw: the floating-point reset, then the
// report through ReportHook or run-time error 217. For the paths that cannot throw.
[[noreturn]] void TakeOverWithoutUnwinding(TObject* object, const void* address);

}  // namespace sphere::errors
