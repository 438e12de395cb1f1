// For tests and the whole-dialogue fuzz target only, never for the program: the dialogue
// run again and again in one process. Defined in program_run_testing.cc, which only
// they link.
#pragma once

namespace sphere::dialogue {

// Runs the dialogue once as RunProgram does, from the state a process starts with, but
// without the start-up steps that take over process-wide state (the write and fault
// signals): for a harness that owns that state and scripts the system calls. What an
// earlier run left (its error objects included) is given back first.
[[noreturn]] void RunDialogueInProcess();

}  // namespace sphere::dialogue
