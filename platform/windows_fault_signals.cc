#include <windows.h>

#include <algorithm>
#include <iterator>

#include "platform/fault_signals.h"

namespace sphere::platform {
namespace {

// Stack kept back for the handling of a stack overflow: the dispatcher's search for a
// handler, making the error object, the report and the shut-down.
constexpr ULONG kStackGuarantee = 0x10000;

FaultHandler installed_handler = nullptr;

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& raised = *pointers->ExceptionRecord;
  ExceptionRecord record;
  record.exception_code = raised.ExceptionCode;
  record.exception_address = raised.ExceptionAddress;
  // An access violation's: the access kind (0 read, 1 write, 8 execute) and the data address.
  record.parameter_count = std::min<DWORD>(raised.NumberParameters, std::size(record.parameters));
  for (uint32_t i = 0; i < record.parameter_count; ++i) record.parameters[i] = raised.ExceptionInformation[i];
  installed_handler(record);
  // The handler came back: the exception ends the process as it would have without us.
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool InstallFaultSignals(FaultHandler handler) {
  ULONG guarantee = kStackGuarantee;
  if (!SetThreadStackGuarantee(&guarantee)) return false;
  installed_handler = handler;
  // The last handler, as a top-level handler is: a debugger, and any frame of the program
  // or the system that handles an exception, see it first.
  SetUnhandledExceptionFilter(OnUnhandledException);
  return true;
}

}  // namespace sphere::platform
