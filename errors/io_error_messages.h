// The I/O result codes that have a message of their own.
#pragma once

#include <array>
#include <cstdint>

#include "console/io_result_codes.h"
#include "errors/message_texts.h"

namespace sphere::errors {

// One code and its message.
struct IoErrorMessage {
  int32_t code;
  MessageId message;
};

// Searched in this order; any other code gets "I/O error %d".
inline constexpr std::array<IoErrorMessage, 7> IoErrorMessages = {{
    {2, MessageId::kFileNotFound},
    {3, MessageId::kInvalidFileName},
    {4, MessageId::kTooManyOpenFiles},
    {5, MessageId::kFileAccessDenied},
    {100, MessageId::kEndOfFile},
    {101, MessageId::kDiskFull},
    {console::kInvalidNumericInput, MessageId::kInvalidNumericInput},
}};

}  // namespace sphere::errors
