#include "platform/system_calls.h"

#include "platform/real_system_calls.h"

namespace sphere::platform {

namespace {

SystemCalls& RealCalls() {
  static RealSystemCalls calls;
  return calls;
}

SystemCalls*& Installed() {
  static SystemCalls* installed = &RealCalls();
  return installed;
}

}  // namespace

SystemCalls* ReplaceSystemCalls(SystemCalls* calls) {
  SystemCalls* previous = Installed();
  Installed() = calls != nullptr ? calls : &RealCalls();
  return previous;
}

Handle GetStdHandle(int32_t which) { return Installed()->GetStdHandle(which); }

uint32_t GetFileType(Handle handle) { return Installed()->GetFileType(handle); }

bool ReadFile(Handle handle, uint8_t* buffer, uint32_t count, uint32_t& delivered) {
  return Installed()->ReadFile(handle, buffer, count, delivered);
}

bool WriteFile(Handle handle, const uint8_t* bytes, uint32_t count, uint32_t& written) {
  return Installed()->WriteFile(handle, bytes, count, written);
}

bool CloseHandle(Handle handle) { return Installed()->CloseHandle(handle); }

uint32_t GetLastError() { return Installed()->GetLastError(); }

uint32_t GetACP() { return Installed()->GetACP(); }

int32_t WideCharToMultiByte(uint32_t code_page, std::u16string_view text, uint8_t* out, int32_t capacity) {
  return Installed()->WideCharToMultiByte(code_page, text, out, capacity);
}

}  // namespace sphere::platform
