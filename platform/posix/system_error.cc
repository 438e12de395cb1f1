#include "platform/system_error.h"

#include <cerrno>

namespace sphere::platform {

namespace {

struct ErrnoMapping {
  int errno_value;
  uint32_t system_error;
};

// EIO must not fall onto 5: that code reads "File access denied".
constexpr ErrnoMapping kErrnoMappings[] = {
    {EBADF, kErrorInvalidHandle},
    {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},
    {ENOENT, kErrorFileNotFound},
    {ENOMEM, kErrorNotEnoughMemory},
    {EINVAL, kErrorInvalidParameter},
    {ENOSPC, kErrorDiskFull},
    {EDQUOT, kErrorDiskFull},
    {EPIPE, kErrorNoData},
    {ECONNRESET, kErrorNetNameDeleted},  // an error, not the end: data the peer sent may be lost
    {EFBIG, kErrorFileTooLarge},
    {EISDIR, kErrorInvalidFunction},
    {EIO, kErrorIoDevice},
};

}  // namespace

uint32_t SystemErrorFromErrno(int errno_value) {
  for (const ErrnoMapping& mapping : kErrnoMappings) {
    if (mapping.errno_value == errno_value) return mapping.system_error;
  }
  return kErrorGenFailure;
}

}  // namespace sphere::platform
