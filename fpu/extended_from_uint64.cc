// Exact conversion of an unsigned 64-bit integer.
#include "fpu/extended_ops.h"
#include "fpu/wide_integer.h"

namespace sphere::fpu {

Extended ExtendedFromUint64(uint64_t n) {
  if (n == 0) return Extended{};
  const int shift = LeadingZeros64(n);
  return MakeExtended(false, static_cast<uint16_t>(kExponentBias + 63 - shift), n << shift);
}

}  // namespace sphere::fpu
