// The error numbers 1 to 26: their kinds, messages and run-time error codes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "errors/error_kinds.h"
#include "errors/message_texts.h"
#include "errors/reserved_errors.h"

namespace sphere::errors {

// The run-time error code of each error number when no ErrorHook is installed. Entry 0
// is never read: error number 0 takes its code from PendingIoError.
inline constexpr std::array<uint8_t, 27> RunErrorCodes = {
    0,   203, 204, 200, 201, 215, 207, 200, 205, 206,  // 0 to 9
    219, 216, 218, 217, 202, 220, 221, 222, 223, 224,  // 10 to 19
    225, 227, 0,   228, 229, 235, 236,                 // 20 to 26
};

// The first error number with a kind and message of its own; 1 and 2 have premade objects.
inline constexpr uint8_t kFirstMappedErrorNumber = 3;
// The last error number with a kind and message of its own; any number above it is an I/O error.
inline constexpr uint8_t kLastMappedErrorNumber = 26;

// Error number 22, EExternalException, stands for a fault without a kind of its own; a
// fault's object names the code in its message, so it is never made from the map alone.
inline constexpr uint8_t kExternalExceptionNumber = 22;

// A new object of the kind of number (kFirstMappedErrorNumber to kLastMappedErrorNumber)
// with its message.
Exception* MakeMappedError(uint8_t number);

// The same object made in slot, without allocating.
Exception* PlaceMappedError(uint8_t number, ReservedError slot);

}  // namespace sphere::errors
