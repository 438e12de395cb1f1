// The real calls on Windows: the Windows API itself.
#pragma once

#include "platform/system_calls.h"

namespace sphere::platform {

// Handles are the Windows handles' values (only their low 32 bits are significant, on
// 64-bit Windows too); error codes are Windows' own, as GetLastError gives them.
class WindowsSystemCalls final : public SystemCalls {
 public:
  // GetStdHandle; a process started without the handle gets the null handle.
  Handle GetStdHandle(int32_t which) override;
  // GetFileType: a console or the NUL device is a character device.
  uint32_t GetFileType(Handle handle) override;
  // One ReadFile; a console delivers its bytes in the console's code page.
  bool ReadFile(Handle handle, uint8_t* buffer, uint32_t count, uint32_t& delivered) override;
  // One WriteFile: on a synchronous handle it completes the whole request or fails.
  bool WriteFile(Handle handle, const uint8_t* bytes, uint32_t count, uint32_t& written) override;
  // CloseHandle.
  bool CloseHandle(Handle handle) override;
  // SetFilePointerEx with FILE_CURRENT; only for a disk file, where it is defined.
  bool SetFilePointerEx(Handle handle, int64_t distance) override;
  // The thread's last-error code.
  uint32_t GetLastError() override;
  // The system's ANSI code page.
  uint32_t GetACP() override;
  // WideCharToMultiByte with the code page as Windows knows it.
  int32_t WideCharToMultiByte(uint32_t code_page, std::u16string_view text, uint8_t* out,
                              int32_t capacity) override;
  // ExitProcess.
  [[noreturn]] void ExitProcess(uint32_t exit_code) override;
};

}  // namespace sphere::platform
