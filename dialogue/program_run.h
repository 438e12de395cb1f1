// The program's run: start-up, the dialogue's eight statements, the normal end.
#pragma once

namespace sphere::dialogue {

// Starts the system up, runs the dialogue once and ends the process: with exit code 0
// after the last statement, or through the top-level handler after an error.
[[noreturn]] void RunProgram();

// Runs the dialogue once as RunProgram does, from the state a process starts with, but
// without the start-up steps that take over process-wide state (the write and fault
// signals): for a harness that owns that state and scripts the system calls.
[[noreturn]] void RunDialogueInProcess();

}  // namespace sphere::dialogue
