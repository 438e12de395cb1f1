#include "errors/end_run.h"

#include <cstdlib>

namespace sphere::errors {

void EndRun(int32_t exit_code) { std::_Exit(exit_code); }

}  // namespace sphere::errors
