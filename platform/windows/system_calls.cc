#include "platform/windows/system_calls.h"

#include <windows.h>

#include <climits>

namespace sphere::platform {
namespace {

HANDLE ToWindows(Handle handle) { return LongToHandle(handle); }

}  // namespace

Handle WindowsSystemCalls::GetStdHandle(int32_t which) {
  const HANDLE handle = ::GetStdHandle(static_cast<DWORD>(which));
  if (handle == INVALID_HANDLE_VALUE) return kInvalidHandleValue;
  return HandleToLong(handle);
}

uint32_t WindowsSystemCalls::GetFileType(Handle handle) { return ::GetFileType(ToWindows(handle)); }

bool WindowsSystemCalls::ReadFile(Handle handle, uint8_t* buffer, uint32_t count, uint32_t& delivered) {
  DWORD got = 0;
  const bool ok = ::ReadFile(ToWindows(handle), buffer, count, &got, nullptr) != 0;
  delivered = ok ? got : 0;
  return ok;
}

bool WindowsSystemCalls::WriteFile(Handle handle, const uint8_t* bytes, uint32_t count, uint32_t& written) {
  DWORD put = 0;
  const bool ok = ::WriteFile(ToWindows(handle), bytes, count, &put, nullptr) != 0;
  written = put;
  return ok;
}

bool WindowsSystemCalls::CloseHandle(Handle handle) { return ::CloseHandle(ToWindows(handle)) != 0; }

bool WindowsSystemCalls::SetFilePointerEx(Handle handle, int64_t distance) {
  LARGE_INTEGER move{};
  move.QuadPart = distance;
  return ::SetFilePointerEx(ToWindows(handle), move, nullptr, FILE_CURRENT) != 0;
}

uint32_t WindowsSystemCalls::GetLastError() { return ::GetLastError(); }

uint32_t WindowsSystemCalls::GetACP() { return ::GetACP(); }

int32_t WindowsSystemCalls::WideCharToMultiByte(uint32_t code_page, std::u16string_view text, uint8_t* out,
                                                int32_t capacity) {
  // The API counts characters in an int.
  if (text.size() > static_cast<size_t>(INT_MAX)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return ::WideCharToMultiByte(code_page, 0, reinterpret_cast<LPCWCH>(text.data()), static_cast<int>(text.size()),
                               reinterpret_cast<LPSTR>(out), capacity, nullptr, nullptr);
}

void WindowsSystemCalls::ExitProcess(uint32_t exit_code) { ::ExitProcess(exit_code); }

}  // namespace sphere::platform
