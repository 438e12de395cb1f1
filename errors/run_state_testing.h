// For tests and the whole-dialogue fuzz target only, never for the program: the error
// machinery's run-wide state started afresh, for a run again in one process. Defined in
// run_state.cc, beside the state.
#pragma once

namespace sphere::errors {

// Releases the error objects the top-level handler took over and puts every piece of
// run-wide state back as a process starts with it.
void ResetRunState();

}  // namespace sphere::errors
