#include "errors/message_texts.h"

#include <array>

namespace sphere::errors {
namespace {

// In MessageId order.
constexpr std::array<std::u16string_view, static_cast<size_t>(MessageId::kCount)> kMessages = {
    u"Out of memory",
    u"Invalid pointer operation",
    u"Division by zero",
    u"Range check error",
    u"Integer overflow",
    u"Invalid floating point operation",
    u"Floating point division by zero",
    u"Floating point overflow",
    u"Floating point underflow",
    u"Invalid class typecast",
    u"Access violation",
    u"Privileged instruction",
    u"Control-C hit",
    u"Stack overflow",
    u"Invalid variant type conversion",
    u"Invalid variant operation",
    u"Variant method calls not supported",
    u"Error creating variant or safe array",
    u"Invalid argument",
    u"Variant or safe array index out of bounds",
    u"Assertion failed",
    u"External exception %x",
    u"Interface not supported",
    u"Exception in safecall method",
    u"Object lock not owned",
    u"Monitor support function not initialized",
    u"File not found",
    u"Invalid file name - %s",
    u"Too many open files",
    u"File access denied",
    u"Read beyond end of file",
    u"Disk full",
    u"Invalid numeric input",
    u"I/O error %d",
    u"Access violation at address %p in module '%s'. %s of address %p",
    u"Access violation at address %p. %s of address %p",
    u"Read",
    u"Write",
    u"Exception %s in module %s at %p.\r\n%s%s\r\n",
};

}  // namespace

std::u16string_view LoadMessage(MessageId id) { return kMessages[static_cast<size_t>(id)]; }

}  // namespace sphere::errors
