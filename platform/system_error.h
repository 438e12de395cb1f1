// Windows system error codes, and the one mapping from errno onto them.
#pragma once

#include <cstdint>

namespace sphere::platform {

// The codes the stand-ins report through GetLastError; the message table and the
// report read them with their Windows meaning.
inline constexpr uint32_t kErrorInvalidFunction = 1;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorGenFailure = 31;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorBrokenPipe = 109;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorFileTooLarge = 223;
inline constexpr uint32_t kErrorNoData = 232;
inline constexpr uint32_t kErrorIoDevice = 1117;

// The Windows code of the same meaning as errnoValue; kErrorGenFailure for any errno
// without a counterpart, so a raw errno never reaches a caller.
uint32_t SystemErrorFromErrno(int errnoValue);

}  // namespace sphere::platform
