// The operating-system calls the program makes, by their Windows names, behind one
// replaceable table so that tests can record and script every call.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/handle.h"

namespace sphere::platform {

// GetFileType results.
inline constexpr uint32_t kFileTypeUnknown = 0;  // not a valid handle
inline constexpr uint32_t kFileTypeDisk = 1;     // a regular file
inline constexpr uint32_t kFileTypeChar = 2;     // a terminal or other character device
inline constexpr uint32_t kFileTypePipe = 3;     // a pipe, socket or anything else

// Where a SetFilePointerEx distance counts from.
inline constexpr uint32_t kFileBegin = 0;    // FILE_BEGIN: the start of the file
inline constexpr uint32_t kFileCurrent = 1;  // FILE_CURRENT: the file's present offset

// Code pages WideCharToMultiByte accepts; the POSIX stand-in writes UTF-8 for each.
inline constexpr uint32_t kCodePageAnsi = 0;     // CP_ACP
inline constexpr uint32_t kCodePageOem = 1;      // CP_OEMCP; a lone U+DC80..U+DCFF is the byte it escapes
inline constexpr uint32_t kCodePageUtf8 = 65001; // CP_UTF8

// The operations; RealSystemCalls is the real one, tests install fakes.
class SystemCalls {
 public:
  // An installed table is referred to by address, never copied.
  SystemCalls() = default;
  SystemCalls(const SystemCalls&) = delete;
  SystemCalls& operator=(const SystemCalls&) = delete;

  // The handle for kStdInputHandle, kStdOutputHandle or kStdErrorHandle;
  // kNullHandle when the process has no such descriptor, kInvalidHandleValue on failure.
  virtual Handle GetStdHandle(int32_t which) = 0;
  // One of the kFileType codes; kFileTypeUnknown when the handle is not valid.
  virtual uint32_t GetFileType(Handle handle) = 0;
  // Reads up to count bytes; delivered 0 means the end of input. False on failure.
  virtual bool ReadFile(Handle handle, uint8_t* buffer, uint32_t count, uint32_t& delivered) = 0;
  // Writes all count bytes, or fails; written tells how many got out. False on failure.
  virtual bool WriteFile(Handle handle, const uint8_t* bytes, uint32_t count, uint32_t& written) = 0;
  // Closes a handle. False on failure.
  virtual bool CloseHandle(Handle handle) = 0;
  // Moves a file's offset by distance bytes from the point method names (kFileBegin,
  // kFileCurrent) and gives the new offset in new_offset unless it is null. False on
  // failure: a handle that keeps no offset, or an offset before the file's start.
  virtual bool SetFilePointerEx(Handle handle, int64_t distance, int64_t* new_offset, uint32_t method) = 0;
  // The system error code of the call that failed last on this thread.
  virtual uint32_t GetLastError() = 0;
  // The system ANSI code page.
  virtual uint32_t GetACP() = 0;
  // Converts text to code_page bytes (flags 0, no default character). With capacity 0
  // returns the byte count needed; otherwise fills out and returns the count, or 0 on
  // failure (a capacity too small, an unknown code page).
  virtual int32_t WideCharToMultiByte(uint32_t code_page, std::u16string_view text, uint8_t* out,
                                      int32_t capacity) = 0;
  // Ends the process at once with exit_code, running nothing more of it;
  // async-signal-safe. A scripted table hands control back to its test instead.
  [[noreturn]] virtual void ExitProcess(uint32_t exit_code) = 0;

 protected:
  // Tables are never deleted through this type.
  ~SystemCalls() = default;
};

// Installs calls as the table every call below goes through; returns the one it
// replaces, for restoring. nullptr reinstalls the real calls.
SystemCalls* ReplaceSystemCalls(SystemCalls* calls);

// The calls through the installed table, each the SystemCalls operation of its name.
Handle GetStdHandle(int32_t which);
uint32_t GetFileType(Handle handle);
bool ReadFile(Handle handle, uint8_t* buffer, uint32_t count, uint32_t& delivered);
bool WriteFile(Handle handle, const uint8_t* bytes, uint32_t count, uint32_t& written);
bool CloseHandle(Handle handle);
bool SetFilePointerEx(Handle handle, int64_t distance, int64_t* new_offset, uint32_t method);
uint32_t GetLastError();
uint32_t GetACP();
int32_t WideCharToMultiByte(uint32_t code_page, std::u16string_view text, uint8_t* out, int32_t capacity);
[[noreturn]] void ExitProcess(uint32_t exit_code);

}  // namespace sphere::platform
