// The Windows exception codes of the faults the system reports, in one table of names.
#pragma once

#include <cstdint>

namespace sphere::platform {

// Processor faults.
inline constexpr uint32_t kStatusAccessViolation = 0xC0000005;
inline constexpr uint32_t kStatusIllegalInstruction = 0xC000001D;
inline constexpr uint32_t kStatusArrayBoundsExceeded = 0xC000008C;
inline constexpr uint32_t kStatusIntegerDivideByZero = 0xC0000094;
inline constexpr uint32_t kStatusIntegerOverflow = 0xC0000095;
inline constexpr uint32_t kStatusPrivilegedInstruction = 0xC0000096;
inline constexpr uint32_t kStatusStackOverflow = 0xC00000FD;
inline constexpr uint32_t kStatusControlCExit = 0xC000013A;

// A C++ exception, as Windows raises it; here one that is not the system's own.
inline constexpr uint32_t kStatusCppException = 0xE06D7363;

// Floating-point exceptions.
inline constexpr uint32_t kStatusFloatDenormalOperand = 0xC000008D;
inline constexpr uint32_t kStatusFloatDivideByZero = 0xC000008E;
inline constexpr uint32_t kStatusFloatInexactResult = 0xC000008F;
inline constexpr uint32_t kStatusFloatInvalidOperation = 0xC0000090;
inline constexpr uint32_t kStatusFloatOverflow = 0xC0000091;
inline constexpr uint32_t kStatusFloatStackCheck = 0xC0000092;
inline constexpr uint32_t kStatusFloatUnderflow = 0xC0000093;

}  // namespace sphere::platform
