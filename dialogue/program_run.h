// The program's run: start-up, the dialogue's eight statements, the normal end.
#pragma once

namespace sphere::dialogue {

// The radius as read.
extern double r;
// The volume, Objem(r).
extern double objem;
// The surface area, Povrch(r).
extern double povrch;

// Starts the system up, runs the dialogue once and ends the process: with exit code 0
// after the last statement, or through the top-level handler after an error.
[[noreturn]] void RunProgram();

}  // namespace sphere::dialogue
