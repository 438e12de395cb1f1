/*
 * Forwards each free function to the table one process-wide pointer names, passing arguments and
 * results through unchanged. The pointer starts at the real calls, so no setup is needed before
 * the first call. ReplaceSystemCalls redirects later calls, and the caller keeps the new table
 * alive while it is installed.
 */
#include "platform/system_calls.h"

#include "platform/real_system_calls.h"

namespace sphere::platform {

namespace {

// Constant-initialized, so that they are ready before any code runs and need no guard.
constinit RealSystemCalls real_calls;
// Neither atomic nor locked: swap tables only while no other thread makes calls.
constinit SystemCalls* installed = &real_calls;

}  // namespace

SystemCalls* ReplaceSystemCalls(SystemCalls* calls) {
  SystemCalls* previous = installed;
  // Null is turned into the real table here, so the forwarders can dereference installed
  // unchecked.
  installed = calls != nullptr ? calls : &real_calls;
  return previous;
}

Handle GetStdHandle(int32_t which) { return installed->GetStdHandle(which); }

uint32_t GetFileType(Handle handle) { return installed->GetFileType(handle); }

bool ReadFile(Handle handle, uint8_t* buffer, uint32_t count, uint32_t& delivered) {
  return installed->ReadFile(handle, buffer, count, delivered);
}

bool WriteFile(Handle handle, const uint8_t* bytes, uint32_t count, uint32_t& written) {
  return installed->WriteFile(handle, bytes, count, written);
}

bool CloseHandle(Handle handle) { return installed->CloseHandle(handle); }

bool SetFilePointerEx(Handle handle, int64_t distance, int64_t* new_offset, uint32_t method) {
  return installed->SetFilePointerEx(handle, distance, new_offset, method);
}

// Asks the table installed now, so fetch a failure's code before swapping tables.
uint32_t GetLastError() { return installed->GetLastError(); }

uint32_t GetACP() { return installed->GetACP(); }

int32_t WideCharToMultiByte(uint32_t code_page, std::u16string_view text, uint8_t* out, int32_t capacity) {
  return installed->WideCharToMultiByte(code_page, text, out, capacity);
}

void ExitProcess(uint32_t exit_code) {
  // A scripted table must leave by an exception or a jump; returning would be undefined behavior.
  installed->ExitProcess(exit_code);
  // Every table's ExitProcess is [[noreturn]]; a virtual call does not say so.
  __builtin_unreachable();  // GCOVR_EXCL_LINE
}

}  // namespace sphere::platform
