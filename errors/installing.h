// Installing the error machinery around a run, the last unit of errors/: it puts the
// system's own functions into the hooks through which the units below reach them.
#pragma once

namespace sphere::errors {

// Makes the premade objects in reserved storage (allocating nothing), records the modules
// a fault's report names, and sets the hooks to the system's own functions.
void InstallErrorKinds();

// Releases the premade objects and clears the hooks.
void RemoveErrorKinds();

// Installs the processor faults' signals, taken over by a call, then runs program under
// the top-level handler (RunUnderTopLevelHandlerWithoutFaultSignals). Every error that
// leaves program is reported through ReportHook or ends the run with its run-time error;
// program itself is expected to end the run.
[[noreturn]] void RunUnderTopLevelHandler(void (*program)());

}  // namespace sphere::errors
