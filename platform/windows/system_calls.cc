// The real calls on Windows: the Windows API itself.
// Handles are the Windows handles' values (only their low 32 bits are significant, on
// 64-bit Windows too).
#include "platform/real_system_calls.h"

#include <windows.h>

#include <climits>

namespace sphere::platform {
namespace {

HANDLE ToWindows(Handle handle) { return LongToHandle(handle); }

}  // namespace

// GetStdHandle; a process started without the handle gets the null handle.
Handle RealSystemCalls::GetStdHandle(int32_t which) {
  const HANDLE handle = ::GetStdHandle(static_cast<DWORD>(which));
  if (handle == INVALID_HANDLE_VALUE) return kInvalidHandleValue;
  return HandleToLong(handle);
}

// GetFileType: a console or the NUL device is a character device.
uint32_t RealSystemCalls::GetFileType(Handle handle) { return ::GetFileType(ToWindows(handle)); }

// One ReadFile; a console delivers its bytes in the console's code page.
bool RealSystemCalls::ReadFile(Handle handle, uint8_t* buffer, uint32_t count, uint32_t& delivered) {
  DWORD got = 0;
  const bool ok = ::ReadFile(ToWindows(handle), buffer, count, &got, nullptr) != 0;
  delivered = ok ? got : 0;
  return ok;
}

// One WriteFile: on a synchronous handle it completes the whole request or fails.
bool RealSystemCalls::WriteFile(Handle handle, const uint8_t* bytes, uint32_t count, uint32_t& written) {
  DWORD put = 0;
  const bool ok = ::WriteFile(ToWindows(handle), bytes, count, &put, nullptr) != 0;
  written = put;
  return ok;
}

bool RealSystemCalls::CloseHandle(Handle handle) { return ::CloseHandle(ToWindows(handle)) != 0; }

// SetFilePointerEx; defined only for a disk file, which its callers see to.
bool RealSystemCalls::SetFilePointerEx(Handle handle, int64_t distance, int64_t* new_offset, uint32_t method) {
  LARGE_INTEGER move{};
  move.QuadPart = distance;
  LARGE_INTEGER moved{};
  if (::SetFilePointerEx(ToWindows(handle), move, &moved, method) == 0) return false;
  if (new_offset != nullptr) *new_offset = moved.QuadPart;
  return true;
}

uint32_t RealSystemCalls::GetLastError() { return ::GetLastError(); }

// The system's ANSI code page.
uint32_t RealSystemCalls::GetACP() { return ::GetACP(); }

// WideCharToMultiByte with the code page as Windows knows it.
int32_t RealSystemCalls::WideCharToMultiByte(uint32_t code_page, std::u16string_view text, uint8_t* out,
                                                int32_t capacity) {
  // The API counts characters in an int.
  if (text.size() > static_cast<size_t>(INT_MAX)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return ::WideCharToMultiByte(code_page, 0, reinterpret_cast<LPCWCH>(text.data()), static_cast<int>(text.size()),
                               reinterpret_cast<LPSTR>(out), capacity, nullptr, nullptr);
}

void RealSystemCalls::ExitProcess(uint32_t exit_code) { ::ExitProcess(exit_code); }

}  // namespace sphere::platform
