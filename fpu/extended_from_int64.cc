// Exact conversion of a 64-bit integer (FILD m64).
#include "fpu/extended_ops.h"

namespace sphere::fpu {

Extended ExtendedFromInt64(int64_t n) {
  // The magnitude in unsigned arithmetic, so that the most negative integer has one too.
  if (n >= 0) return ExtendedFromUint64(static_cast<uint64_t>(n));
  return ExtendedNegate(ExtendedFromUint64(0 - static_cast<uint64_t>(n)));
}

}  // namespace sphere::fpu
