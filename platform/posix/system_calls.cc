// The real calls: the Windows operations on the POSIX descriptors 0, 1 and 2.
// Handles are descriptors plus one. Reads and writes retry EINTR and wait out
// EAGAIN with poll.
#include "platform/real_system_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/coverage_counters.h"
#include "platform/posix/utf8.h"
#include "platform/system_error.h"

namespace sphere::platform {

namespace {

thread_local uint32_t last_error = 0;

int DescriptorOf(Handle handle) { return handle - 1; }

// Records the failure of the call that just returned -1.
bool FailWithErrno() {
  last_error = SystemErrorFromErrno(errno);
  return false;
}

// A call that would have waited fails with EAGAIN: on Linux, every system this twin is
// built for, EWOULDBLOCK is the same code.
static_assert(EAGAIN == EWOULDBLOCK);

// Waits until fd is ready for events; false (with the code set) when poll fails.
bool WaitUntilReady(int fd, short events) {
  pollfd ready{fd, events, 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) return FailWithErrno();
  }
  return true;
}

}  // namespace

// Descriptor 0, 1 or 2; kNullHandle when it is not open. Only EBADF says so: a probe
// denied for another reason (a seccomp filter, say) leaves the descriptor in use, so that
// what is written to it still gets out.
Handle RealSystemCalls::GetStdHandle(int32_t which) {
  if (which != kStdInputHandle && which != kStdOutputHandle && which != kStdErrorHandle) {
    last_error = kErrorInvalidHandle;
    return kInvalidHandleValue;
  }
  const int fd = kStdInputHandle - which;  // -10, -11, -12 -> 0, 1, 2
  if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) return kNullHandle;
  return fd + 1;
}

// fstat: a character device; a regular file or a block device as disk, as Windows has a
// volume; anything else as pipe.
uint32_t RealSystemCalls::GetFileType(Handle handle) {
  struct stat status {};
  if (fstat(DescriptorOf(handle), &status) < 0) {
    FailWithErrno();
    return kFileTypeUnknown;
  }
  if (S_ISCHR(status.st_mode)) return kFileTypeChar;
  if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) return kFileTypeDisk;
  return kFileTypePipe;
}

// One read of up to count bytes; only a read of 0 bytes is the end of input.
bool RealSystemCalls::ReadFile(Handle handle, uint8_t* buffer, uint32_t count, uint32_t& delivered) {
  delivered = 0;
  const int fd = DescriptorOf(handle);
  for (;;) {
    const ssize_t got = read(fd, buffer, count);
    if (got >= 0) {
      delivered = static_cast<uint32_t>(got);
      return true;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      if (!WaitUntilReady(fd, POLLIN)) return false;
      continue;
    }
    return FailWithErrno();
  }
}

// Writes until every byte is out or a write fails; a write that takes none of a
// non-empty request fails with no space (kErrorDiskFull), never spins.
bool RealSystemCalls::WriteFile(Handle handle, const uint8_t* bytes, uint32_t count, uint32_t& written) {
  written = 0;
  const int fd = DescriptorOf(handle);
  while (written < count) {
    const ssize_t put = write(fd, bytes + written, count - written);
    if (put == 0) {
      // Nothing taken and no error given: retrying would spin for ever.
      last_error = kErrorDiskFull;
      return false;
    }
    if (put > 0) {
      written += static_cast<uint32_t>(put);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      if (!WaitUntilReady(fd, POLLOUT)) return false;
      continue;
    }
    return FailWithErrno();
  }
  return true;
}

// close. An EINTR counts as closed: the descriptor is gone either way on Linux.
bool RealSystemCalls::CloseHandle(Handle handle) {
  if (close(DescriptorOf(handle)) < 0 && errno != EINTR) return FailWithErrno();
  return true;
}

// lseek; a pipe, socket or terminal fails with ESPIPE.
bool RealSystemCalls::SetFilePointerEx(Handle handle, int64_t distance, int64_t* new_offset, uint32_t method) {
  const off_t offset =
      lseek(DescriptorOf(handle), static_cast<off_t>(distance), method == kFileBegin ? SEEK_SET : SEEK_CUR);
  if (offset < 0) return FailWithErrno();
  if (new_offset != nullptr) *new_offset = offset;
  return true;
}

uint32_t RealSystemCalls::GetLastError() { return last_error; }

// _exit, not exit: no atexit handler or static destructor runs after the shut-down.
void RealSystemCalls::ExitProcess(uint32_t exit_code) { ExitAfterCounters(static_cast<int>(exit_code)); }

// Always UTF-8.
uint32_t RealSystemCalls::GetACP() { return kCodePageUtf8; }

// UTF-16 to UTF-8 for every code page the system knows.
int32_t RealSystemCalls::WideCharToMultiByte(uint32_t code_page, std::u16string_view text, uint8_t* out,
                                              int32_t capacity) {
  if ((code_page != kCodePageAnsi && code_page != kCodePageOem && code_page != kCodePageUtf8) || capacity < 0) {
    last_error = kErrorInvalidParameter;
    return 0;
  }
  // The report's code page gives a file name's bytes back as the file system gave them.
  const LoneSurrogates lone = code_page == kCodePageOem ? LoneSurrogates::kEscapedBytes : LoneSurrogates::kQuestionMark;
  // Room for the longest form: one pass, without counting first.
  if (capacity != 0 && text.size() <= static_cast<size_t>(capacity) / kMaxUtf8BytesPerUnit) {
    return static_cast<int32_t>(EncodeUtf8(text, out, lone));
  }
  const uint64_t length = Utf8Length(text, lone);
  // Only a text of gigabytes comes here: no test makes one.
  // GCOVR_EXCL_START
  if (length > static_cast<uint64_t>(INT32_MAX)) {
    last_error = kErrorInvalidParameter;
    return 0;
  }
  // GCOVR_EXCL_STOP
  if (capacity == 0) return static_cast<int32_t>(length);
  if (static_cast<uint64_t>(capacity) < length) {
    last_error = kErrorInsufficientBuffer;
    return 0;
  }
  EncodeUtf8(text, out, lone);
  return static_cast<int32_t>(length);
}

}  // namespace sphere::platform
