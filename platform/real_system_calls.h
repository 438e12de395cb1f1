// The real operating-system calls of the system being built for: one class, defined
// twice, in platform/posix/system_calls.cc (the Windows operations on the descriptors
// 0, 1 and 2) and platform/windows/system_calls.cc (the Windows API itself).
#pragma once

#include "platform/system_calls.h"

namespace sphere::platform {

// The calls installed unless a test installs others. Handles are descriptors plus one on
// POSIX, the Windows handles' values on Windows.
class RealSystemCalls final : public SystemCalls {
 public:
  // The standard handle; a null handle where the process has none.
  Handle GetStdHandle(int32_t which) override;
  // A character device, a disk (a file or a block device), or a pipe (anything else); 0
  // for no handle.
  uint32_t GetFileType(Handle handle) override;
  // One read of up to count bytes; only a read of 0 bytes is the end of input.
  bool ReadFile(Handle handle, uint8_t* buffer, uint32_t count, uint32_t& delivered) override;
  // The whole request, or a failure.
  bool WriteFile(Handle handle, const uint8_t* bytes, uint32_t count, uint32_t& written) override;
  // Closes the handle.
  bool CloseHandle(Handle handle) override;
  // Moves a file's offset and tells where it now is.
  bool SetFilePointerEx(Handle handle, int64_t distance, int64_t* new_offset, uint32_t method) override;
  // A Windows system error code: mapped from errno on POSIX, Windows' own on Windows.
  uint32_t GetLastError() override;
  // The system's ANSI code page.
  uint32_t GetACP() override;
  // UTF-16 to the code page.
  int32_t WideCharToMultiByte(uint32_t code_page, std::u16string_view text, uint8_t* out,
                              int32_t capacity) override;
  // Ends the process with the exit code.
  [[noreturn]] void ExitProcess(uint32_t exit_code) override;
};

}  // namespace sphere::platform
