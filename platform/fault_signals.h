// Processor faults as Windows exception records: on POSIX from the signals SIGSEGV,
// SIGBUS, SIGFPE and SIGILL, on Windows the structured exceptions themselves.
#pragma once

#if !defined(_WIN32)  // POSIX only
#include <signal.h>
#endif  // !defined(_WIN32)

#include <cstdint>

#include "platform/exception_codes.h"

namespace sphere::platform {

// The first parameter of an access violation: how the data address was touched.
inline constexpr uintptr_t kAccessRead = 0;
inline constexpr uintptr_t kAccessWrite = 1;
inline constexpr uintptr_t kAccessExecute = 8;

// What the operating system tells about a fault, as Windows' EXCEPTION_RECORD does.
struct ExceptionRecord {
  uint32_t exception_code = 0;              // a kStatus... code
  const void* exception_address = nullptr;  // the instruction that faulted
  uint32_t parameter_count = 0;             // how many of parameters are meaningful
  uintptr_t parameters[2] = {0, 0};         // access violation: kAccess..., data address
};

// Receives every fault; it must not return (the faulting instruction would run again).
using FaultHandler = void (*)(const ExceptionRecord& record);

#if !defined(_WIN32)  // POSIX only
// The record for a fault signal, from its siginfo and its ucontext_t. Stack overflow is
// told from other access violations by the data address lying near the stack pointer.
ExceptionRecord RecordFromSignal(int signal_number, const siginfo_t& info, const void* context);
#endif  // !defined(_WIN32)

// Puts the calling thread on an alternate signal stack (so that a stack overflow can be
// handled) and sends SIGSEGV, SIGBUS, SIGFPE and SIGILL to handler, unblocked in the
// calling thread whatever mask it inherited. Run it after any sanitizer runtime has set
// up its own handlers. False when the system refuses the stack, a handler or the
// unblocking; whatever it does not refuse is installed all the same.
// On Windows: keeps stack back on the calling thread for handling a stack overflow and
// sends the processor's exceptions to handler before any frame sees them; false when the
// system refuses a step, and the steps after it are left out.
[[nodiscard]] bool InstallFaultSignals(FaultHandler handler);

}  // namespace sphere::platform
