/*
 * Keeps the address of a numeric run-time error, then ends the run.
 */
#include "errors/run_error.h"

#include "errors/end_run.h"

namespace sphere::errors {

const void* RunErrorAddress = nullptr;

void RunError(int32_t code, const void* address) {
  RunErrorAddress = address;
  EndRun(code);
}

}  // namespace sphere::errors
