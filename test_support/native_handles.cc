/*
 * Makes, inspects and closes native handles for tests, with one set of definitions for Windows and
 * another for POSIX. A failed open or pipe call records a non-fatal test failure and still gives
 * an object holding kNoNativeHandle, so callers keep running after it. That value also marks a
 * handle as closed or given away, and Close skips it.
 */
#include "test_support/native_handles.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sphere::test {

// Leaves kNoNativeHandle behind, so the destructor's Close does not close what the caller now
// owns.
NativeHandle OwnedHandle::Release() {
  const NativeHandle native = native_;
  native_ = kNoNativeHandle;
  return native;
}

// One call creates both ends, so Make runs first and the private constructor then gives each end
// its owner.
Pipe::Pipe() : Pipe(Make()) {}

#if defined(_WIN32)

platform::Handle HandleOf(NativeHandle native) { return HandleToLong(native); }

bool IsOpen(NativeHandle native) {
  DWORD flags = 0;
  return ::GetHandleInformation(native, &flags) != 0;
}

void OwnedHandle::Close() {
  if (native_ != kNoNativeHandle) ::CloseHandle(native_);
  native_ = kNoNativeHandle;
}

OwnedHandle OpenNullDevice() {
  const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(nul, INVALID_HANDLE_VALUE) << ::GetLastError();
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null; it is mapped here so that Close
  // recognises it.
  return OwnedHandle(nul != INVALID_HANDLE_VALUE ? nul : kNoNativeHandle);
}

OwnedHandle OpenTempFile() {
  wchar_t directory[MAX_PATH];
  wchar_t path[MAX_PATH];
  if (::GetTempPathW(MAX_PATH, directory) == 0 || ::GetTempFileNameW(directory, L"sph", 0, path) == 0) {
    ADD_FAILURE() << "no temporary file name: " << ::GetLastError();
    return OwnedHandle(kNoNativeHandle);
  }
  // GetTempFileNameW with 0 has already created the file to reserve its name, so CREATE_ALWAYS
  // must open over it; CREATE_NEW would fail.
  const HANDLE file = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
  return OwnedHandle(file != INVALID_HANDLE_VALUE ? file : kNoNativeHandle);
}

Pipe::Ends Pipe::Make() {
  Ends ends{kNoNativeHandle, kNoNativeHandle};
  EXPECT_TRUE(::CreatePipe(&ends.reader, &ends.writer, nullptr, 0)) << ::GetLastError();
  return ends;
}

NativeHandle NativeStdHandle(int32_t which) { return ::GetStdHandle(static_cast<DWORD>(which)); }

// saved_ is read through which_, so which_ must stay declared first.
ReplacedStdHandle::ReplacedStdHandle(int32_t which, NativeHandle replacement)
    : which_(static_cast<DWORD>(which)), saved_(::GetStdHandle(which_)) {
  ::SetStdHandle(which_, replacement);
}

ReplacedStdHandle::~ReplacedStdHandle() { ::SetStdHandle(which_, saved_); }

#else

// Descriptor 0 becomes 1, and kNoNativeHandle (-1) becomes 0.
platform::Handle HandleOf(NativeHandle native) { return native + 1; }

bool IsOpen(NativeHandle native) { return fcntl(native, F_GETFD) >= 0; }

void OwnedHandle::Close() {
  if (native_ != kNoNativeHandle) close(native_);
  native_ = kNoNativeHandle;
}

OwnedHandle OpenNullDevice() {
  const int null = open("/dev/null", O_RDWR);
  EXPECT_GE(null, 0) << std::strerror(errno);
  return OwnedHandle(null);
}

OwnedHandle OpenTempFile() {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) {
    ADD_FAILURE() << "tmpfile: " << std::strerror(errno);
    return OwnedHandle(kNoNativeHandle);
  }
  // A descriptor of its own: the stream, closed at once, never held a byte of it.
  const int fd = dup(fileno(file));
  EXPECT_GE(fd, 0) << std::strerror(errno);
  // The duplicate refers to the same open file, which therefore outlives the stream.
  std::fclose(file);
  return OwnedHandle(fd);
}

Pipe::Ends Pipe::Make() {
  int fds[2] = {kNoNativeHandle, kNoNativeHandle};
  EXPECT_EQ(pipe(fds), 0) << std::strerror(errno);
  return {fds[0], fds[1]};
}

NativeHandle NativeStdHandle(int32_t which) {
  if (which == platform::kStdInputHandle) return STDIN_FILENO;
  // Any value other than the input and output constants gives standard error.
  return which == platform::kStdOutputHandle ? STDOUT_FILENO : STDERR_FILENO;
}

ReplacedStdHandle::ReplacedStdHandle(int32_t which, NativeHandle replacement)
    : redirected_(NativeStdHandle(which), replacement) {}

ReplacedStdHandle::~ReplacedStdHandle() = default;

#endif

}  // namespace sphere::test
