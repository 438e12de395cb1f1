// The program's run as a process: the dialogue, with the signals that only a process of
// its own may take over.
#pragma once

namespace sphere::dialogue {

// Starts the system up, runs the dialogue once and ends the process: with exit code 0
// after the last statement, or through the top-level handler after an error.
[[noreturn]] void RunProgram();

}  // namespace sphere::dialogue
