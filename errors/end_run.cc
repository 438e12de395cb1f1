#include "errors/end_run.h"

#include <cstdlib>

#include "errors/run_error.h"
#include "errors/run_error_line.h"
#include "platform/exit_process.h"

namespace sphere::errors {
namespace {

// The system starts few components; the steps live in a fixed table.
constexpr int kMaxShutDownSteps = 8;
ShutDownStep shut_down_steps[kMaxShutDownSteps];
int started_components = 0;
int32_t run_exit_code = 0;

}  // namespace

void AddShutDownStep(ShutDownStep step) {
  if (started_components == kMaxShutDownSteps) std::abort();  // a start-up that cannot be shut down
  shut_down_steps[started_components++] = step;
}

void EndRun(int32_t exit_code) {
  run_exit_code = exit_code;
  if (RunErrorAddress != nullptr) {
    const void* address = RunErrorAddress;
    RunErrorAddress = nullptr;
    WriteRunErrorLine(run_exit_code, address);
  }
  // Each step is taken off the table before it runs, so that an EndRun from inside it
  // goes on with the rest and runs no step twice.
  while (started_components > 0) shut_down_steps[--started_components]();
  platform::ExitProcess(run_exit_code);
}

}  // namespace sphere::errors
