// Exact conversion of a 64-bit integer (FILD m64).
#include "fpu/extended_ops.h"
#include "fpu/wide_integer.h"

namespace sphere::fpu {

Extended ExtendedFromInt64(int64_t n) {
  if (n == 0) return Extended{};
  const bool negative = n < 0;
  // The magnitude in unsigned arithmetic, so that the most negative integer has one too.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  const int shift = LeadingZeros64(magnitude);
  return MakeExtended(negative, static_cast<uint16_t>(kExponentBias + 63 - shift), magnitude << shift);
}

}  // namespace sphere::fpu
