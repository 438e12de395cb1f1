// The real calls: the Windows operations on the POSIX descriptors 0, 1 and 2.
#pragma once

#include "platform/system_calls.h"

namespace sphere::platform {

// Handles are descriptors plus one. Reads and writes retry EINTR and wait out
// EAGAIN with poll; failures set the mapped code that GetLastError gives.
class PosixSystemCalls final : public SystemCalls {
 public:
  // Descriptor 0, 1 or 2; kNullHandle when it is not open.
  Handle GetStdHandle(int32_t which) override;
  // fstat: a character device, a regular file as disk, anything else as pipe.
  uint32_t GetFileType(Handle handle) override;
  // One read of up to count bytes; only a read of 0 bytes is the end of input.
  bool ReadFile(Handle handle, uint8_t* buffer, uint32_t count, uint32_t& delivered) override;
  // Writes until every byte is out or a write fails; a write that takes none of a
  // non-empty request fails with no space (kErrorDiskFull), never spins.
  bool WriteFile(Handle handle, const uint8_t* bytes, uint32_t count, uint32_t& written) override;
  // close. An EINTR counts as closed: the descriptor is gone either way on Linux.
  bool CloseHandle(Handle handle) override;
  // lseek from the present offset.
  bool SetFilePointerEx(Handle handle, int64_t distance) override;
  // The code the last failing call of this thread set.
  uint32_t GetLastError() override;
  // Always UTF-8.
  uint32_t GetACP() override;
  // UTF-16 to UTF-8 for every code page the system knows.
  int32_t WideCharToMultiByte(uint32_t code_page, std::u16string_view text, uint8_t* out,
                              int32_t capacity) override;
  // _exit.
  [[noreturn]] void ExitProcess(uint32_t exit_code) override;
};

}  // namespace sphere::platform
