// The dialogue with its start-up and normal end, as it runs under a top-level handler:
// the same for the program's process and for a run again in one process.
#pragma once

namespace sphere::dialogue {

// Starts the system up, runs the dialogue's eight statements and ends the run with exit
// code 0; an error leaves it for the top-level handler. The shut-down steps undo the
// start-up in reverse.
[[noreturn]] void StartUpAndRunDialogue();

}  // namespace sphere::dialogue
