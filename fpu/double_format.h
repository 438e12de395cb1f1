// The IEEE double format as 64 bits, written once: a sign bit, an 11-bit biased
// exponent and a 52-bit fraction below an implicit integer bit.
#pragma once

#include <cstdint>

namespace sphere::fpu {

// Bits of the stored fraction; the exponent field sits just above them.
inline constexpr int kDoubleFractionBits = 52;
// The biased exponent of 1.0.
inline constexpr int32_t kDoubleExponentBias = 1023;
// The biased exponent of infinities and NaNs, all ones; also the mask of the field.
inline constexpr int32_t kDoubleMaxBiasedExponent = 0x7FF;
// The sign bit.
inline constexpr uint64_t kDoubleSignBit = uint64_t{1} << 63;
// The fraction field.
inline constexpr uint64_t kDoubleFractionMask = (uint64_t{1} << kDoubleFractionBits) - 1;
// The fraction's top bit, set in a quiet NaN and clear in a signalling one.
inline constexpr uint64_t kDoubleQuietBit = uint64_t{1} << (kDoubleFractionBits - 1);
// Positive infinity: the exponent all ones over a zero fraction (a NaN's fraction is not 0).
inline constexpr uint64_t kDoubleInfinity = static_cast<uint64_t>(kDoubleMaxBiasedExponent) << kDoubleFractionBits;
// Bits of a 64-bit extended significand below a double's last place: 64 less its 53.
inline constexpr int kDoubleDroppedBits = 64 - (kDoubleFractionBits + 1);

}  // namespace sphere::fpu
