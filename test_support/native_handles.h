// Handles for the tests of the system calls' twins, made and looked at with the system's
// own calls, alike on POSIX and on Windows: pipes, the null device, disk files and the
// standard handles.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#endif

#include <cstdint>

#include "platform/handle.h"
#if !defined(_WIN32)
#include "test_support/redirected_descriptor.h"
#endif

namespace sphere::test {

#if defined(_WIN32)
using NativeHandle = HANDLE;
// What a process without the standard handle has, and a pipe's end once closed.
inline constexpr NativeHandle kNoNativeHandle = nullptr;
#else
using NativeHandle = int;  // a descriptor
// Not a descriptor: a standard descriptor put on it is closed.
inline constexpr NativeHandle kNoNativeHandle = -1;
#endif

// The table's handle for a native one (on POSIX the descriptor plus one).
platform::Handle HandleOf(NativeHandle native);

// Whether native is open in this process, asked of the system itself.
bool IsOpen(NativeHandle native);

// A native handle of the test's, closed at the end of its scope unless closed before.
class OwnedHandle {
 public:
  explicit OwnedHandle(NativeHandle native) : native_(native) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  NativeHandle native() const { return native_; }
  // The table's handle for it.
  platform::Handle handle() const { return HandleOf(native_); }
  // Closes it now: a pipe's end a test needs gone, say.
  void Close();
  // Hands it to a test that closes it itself.
  NativeHandle Release();

 private:
  NativeHandle native_;
};

// The null device, open for reading and writing: /dev/null, NUL.
OwnedHandle OpenNullDevice();

// A new, empty disk file open for reading and writing, removed once it is closed.
OwnedHandle OpenTempFile();

// Both ends of an anonymous pipe.
struct Pipe {
  Pipe();
  OwnedHandle reader;
  OwnedHandle writer;

 private:
  struct Ends {
    NativeHandle reader;
    NativeHandle writer;
  };
  explicit Pipe(Ends ends) : reader(ends.reader), writer(ends.writer) {}
  static Ends Make();  // pipe(), CreatePipe
};

// Standard handle which as the process holds it: on POSIX the descriptor 0, 1 or 2.
NativeHandle NativeStdHandle(int32_t which);

// Standard handle which on replacement (kNoNativeHandle: none) for a scope, then back.
class ReplacedStdHandle {
 public:
  ReplacedStdHandle(int32_t which, NativeHandle replacement);
  ~ReplacedStdHandle();
  ReplacedStdHandle(const ReplacedStdHandle&) = delete;
  ReplacedStdHandle& operator=(const ReplacedStdHandle&) = delete;

 private:
#if defined(_WIN32)
  DWORD which_;
  HANDLE saved_;
#else
  RedirectedDescriptor redirected_;
#endif
};

}  // namespace sphere::test
