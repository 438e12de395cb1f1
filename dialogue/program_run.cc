/*
 * Ignores the write signals first, since the run under the top-level handler does not return.
 */
#include "dialogue/program_run.h"

#include "dialogue/dialogue.h"
#include "errors/installing.h"
#include "platform/write_signals.h"

namespace sphere::dialogue {

void RunProgram() {
  platform::IgnoreWriteSignals();
  errors::RunUnderTopLevelHandler(StartUpAndRunDialogue);
}

}  // namespace sphere::dialogue
