// For tests and the whole-dialogue fuzz target only, never for the program: replacing the
// hooks (ErrorHooks, SetHooks) and starting the machinery's run-wide state afresh for a
// run again in one process (ResetErrorMachinery). Defined in error_machinery.cc.
#pragma once

#include "errors/error_machinery.h"

namespace sphere::errors {

// The three hooks together.
struct ErrorHooks {
  ErrorHookFunction error;
  ReportHookFunction report;
  FaultErrorMakerFunction fault_error_maker;
};

// The one writer of the hooks: InstallErrorKinds and RemoveErrorKinds call it too.
void SetHooks(const ErrorHooks& hooks);

// Releases the error objects the top-level handler took over and puts every piece of
// run-wide state back as a process starts with it.
void ResetErrorMachinery();

}  // namespace sphere::errors
