/*
 * Gives each run fresh console and error state before starting the dialogue.
 */
#include "dialogue/program_run_testing.h"

#include "console/text_stream_testing.h"
#include "dialogue/dialogue.h"
#include "errors/run_state_testing.h"
#include "errors/top_level_handler.h"

namespace sphere::dialogue {

void RunDialogueInProcess() {
  console::ResetConsole();
  errors::ResetRunState();
  // Does not return, so the resets have to come before it.
  errors::RunUnderTopLevelHandlerWithoutFaultSignals(StartUpAndRunDialogue);
}

}  // namespace sphere::dialogue
