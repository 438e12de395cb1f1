// Windows system error codes, and the one mapping from errno onto them (POSIX only,
// in posix/system_error.cc).
#pragma once

#include <cstdint>

namespace sphere::platform {

// The codes the stand-ins report through GetLastError; the message table and the
// report read them with their Windows meaning.
inline constexpr uint32_t kErrorInvalidFunction = 1;      // a read of a directory
inline constexpr uint32_t kErrorFileNotFound = 2;         // no such file
inline constexpr uint32_t kErrorAccessDenied = 5;         // permission refused
inline constexpr uint32_t kErrorInvalidHandle = 6;        // a descriptor that is not open
inline constexpr uint32_t kErrorNotEnoughMemory = 8;      // memory exhausted
inline constexpr uint32_t kErrorGenFailure = 31;          // any failure without a closer code
inline constexpr uint32_t kErrorNetNameDeleted = 64;      // a connection the other end reset
inline constexpr uint32_t kErrorInvalidParameter = 87;    // an argument the call rejects
inline constexpr uint32_t kErrorBrokenPipe = 109;         // the other end of a pipe has gone (reading)
inline constexpr uint32_t kErrorDiskFull = 112;           // no space left, or over quota
inline constexpr uint32_t kErrorInsufficientBuffer = 122; // an output buffer too small
inline constexpr uint32_t kErrorFileTooLarge = 223;       // past the largest file size
inline constexpr uint32_t kErrorNoData = 232;             // a pipe whose reader has gone (writing)
inline constexpr uint32_t kErrorIoDevice = 1117;          // a device I/O error

#if !defined(_WIN32)  // POSIX only
// The Windows code of the same meaning as errno_value; kErrorGenFailure for any errno
// without a counterpart, so a raw errno never reaches a caller.
uint32_t SystemErrorFromErrno(int errno_value);
#endif  // !defined(_WIN32)

}  // namespace sphere::platform
