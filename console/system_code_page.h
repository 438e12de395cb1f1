// The code page that dialogue text is converted to.
#pragma once

#include <cstdint>

namespace sphere::console {

// The system ANSI code page, read with GetACP by InitStreams at start-up; PutText
// converts to it.
extern uint32_t SystemCodePage;

}  // namespace sphere::console
