#include "platform/system_error.h"

#include <cerrno>

namespace sphere::platform {

namespace {

struct ErrnoMapping {
  int errnoValue;
  uint32_t systemError;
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

uint32_t SystemErrorFromErrno(int errnoValue) {
  for (const ErrnoMapping& mapping : kErrnoMappings) {
    if (mapping.errnoValue == errnoValue) return mapping.systemError;
  }
  return kErrorGenFailure;
}

}  // namespace sphere::platform
