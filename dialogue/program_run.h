// The program's run: start-up, the dialogue's eight statements, the normal end.
#pragma once

namespace sphere::dialogue {

// Starts the system up, runs the dialogue once and ends the process: with exit code 0
// after the last statement, or through the top-level handler after an error.
[[noreturn]] void RunProgram();

}  // namespace sphere::dialogue
