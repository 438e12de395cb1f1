/*
 * Holds the code page, zero until InitStreams stores what GetACP returns.
 */
#include "console/system_code_page.h"

namespace sphere::console {

uint32_t SystemCodePage = 0;

}  // namespace sphere::console
