// The end of every run: the run-time error line, the shut-down, the exit code.
#pragma once

#include <cstdint>

namespace sphere::errors {

// A component's shut-down step.
using ShutDownStep = void (*)();

// Records, at start-up, the shut-down step of a component that has started.
void AddShutDownStep(ShutDownStep step);

// Sets the exit code, writes the "Runtime error" line when a run-time error is due,
// runs the recorded shut-down steps in the reverse order of start-up and ends the
// process. Called again from inside a step, it carries on with the steps not yet run.
[[noreturn]] void EndRun(int32_t exit_code);

}  // namespace sphere::errors
