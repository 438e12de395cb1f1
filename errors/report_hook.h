// The hook that reports an error object reaching the top level.
#pragma once

#include "errors/error_kinds.h"

namespace sphere::errors {

// Reports object raised at address and ends the run; never returns.
using ReportHookFunction = void (*)(TObject* object, const void* address);

// Installed by InstallErrorKinds, removed by RemoveErrorKinds; null outside that span.
extern ReportHookFunction ReportHook;

// The system's own report hook: ShowErrorReport, then EndRun(1).
[[noreturn]] void ReportAndEndRun(TObject* object, const void* address);

}  // namespace sphere::errors
