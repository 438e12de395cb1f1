#include <windows.h>

#include <algorithm>
#include <iterator>

#include "platform/fault_signals.h"

namespace sphere::platform {
namespace {

// The exceptions the processor raises. Every other one (a C++ throw, a debugger's
// breakpoint, an exception a system DLL raises and handles itself) goes its usual way.
constexpr DWORD kProcessorFaults[] = {
    kStatusAccessViolation,       kStatusIllegalInstruction,    kStatusArrayBoundsExceeded,
    kStatusIntegerDivideByZero,   kStatusIntegerOverflow,       kStatusPrivilegedInstruction,
    kStatusStackOverflow,         kStatusFloatDenormalOperand,  kStatusFloatDivideByZero,
    kStatusFloatInexactResult,    kStatusFloatInvalidOperation, kStatusFloatOverflow,
    kStatusFloatStackCheck,       kStatusFloatUnderflow,
};

// Stack kept back on the faulting thread for the exception's dispatch up to our handler.
constexpr ULONG kStackGuarantee = 0x10000;

// Room for the fault path: making the error object, the report and the shut-down. It runs
// on a fiber of its own, made at start-up, as a signal handler runs on its alternate
// stack: a stack overflow leaves the faulting stack next to nothing.
constexpr SIZE_T kFaultStackSize = 0x40000;

FaultHandler installed_handler = nullptr;
DWORD installed_thread = 0;
void* thread_fiber = nullptr;  // the installing thread, as a fiber
void* fault_fiber = nullptr;
bool in_fault_path = false;
ExceptionRecord pending;  // the fault the fiber is handling

void WINAPI RunFaultHandler(void*) {
  for (;;) {
    installed_handler(pending);
    // The handler came back: the faulting thread goes on with the exception.
    in_fault_path = false;
    SwitchToFiber(thread_fiber);
  }
}

LONG WINAPI OnException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& raised = *pointers->ExceptionRecord;
  if (std::find(std::begin(kProcessorFaults), std::end(kProcessorFaults), raised.ExceptionCode) ==
      std::end(kProcessorFaults)) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  pending = ExceptionRecord{};
  pending.exception_code = raised.ExceptionCode;
  pending.exception_address = raised.ExceptionAddress;
  // An access violation's: the access kind (0 read, 1 write, 8 execute) and the data address.
  pending.parameter_count = std::min<DWORD>(raised.NumberParameters, std::size(pending.parameters));
  for (uint32_t i = 0; i < pending.parameter_count; ++i) pending.parameters[i] = raised.ExceptionInformation[i];
  // A fault on another thread, or inside the fault path itself, is handled where it is.
  if (GetCurrentThreadId() != installed_thread || in_fault_path) {
    installed_handler(pending);
  } else {
    in_fault_path = true;
    SwitchToFiber(fault_fiber);
  }
  // The handler came back: the exception ends the process as it would have without us.
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool InstallFaultSignals(FaultHandler handler) {
  ULONG guarantee = kStackGuarantee;
  if (!SetThreadStackGuarantee(&guarantee)) return false;
  // The thread becomes a fiber, so that it can switch to the fault path's one.
  thread_fiber = ConvertThreadToFiber(nullptr);
  if (thread_fiber == nullptr) return false;
  fault_fiber = CreateFiberEx(kFaultStackSize, kFaultStackSize, 0, RunFaultHandler, nullptr);
  if (fault_fiber == nullptr) return false;
  installed_handler = handler;
  installed_thread = GetCurrentThreadId();
  // Ahead of every frame's handler: a catch (...) of the program's C++ code would
  // otherwise take the fault for a foreign exception and unwind the faulting frames.
  return AddVectoredExceptionHandler(1, OnException) != nullptr;
}

}  // namespace sphere::platform
