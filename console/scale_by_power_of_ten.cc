#include "console/scale_by_power_of_ten.h"

#include "console/ten_powers.h"
#include "fpu/arithmetic.h"

namespace sphere::console {

namespace {

constexpr fpu::Extended kPositiveZero = fpu::MakeExtended(false, 0, 0);

}  // namespace

fpu::Extended ScaleByPowerOfTen(fpu::Extended x, int32_t e) {
  if (e == 0) return x;
  // The tables reach 10^5119, which already takes every x of at least 1 past the range
  // (the callers' x is zero or at least 1 here). So 5119 stands for every larger e: such
  // an x overflows in the table steps like any product past the range, and a zero stays
  // the same zero, never an infinity.
  if (e >= kExponentClamp) e = kExponentClamp - 1;
  if (e <= -kExponentClamp) return kPositiveZero;

  const bool divide = e < 0;
  const int32_t a = divide ? -e : e;
  const int32_t low = a % 32;
  const int32_t mid = (a / 32) % 16;
  const int32_t high = a / 512;
  // Every entry is at least 1, so the partial results move monotonically towards the
  // final value: only a final value outside the range can overflow or underflow.
  auto apply = [divide](fpu::Extended v, fpu::Extended power) {
    return divide ? fpu::Divide(v, power) : fpu::Multiply(v, power);
  };
  x = apply(x, TenPowersLow[low]);
  if (mid != 0) x = apply(x, TenPowersMid[mid - 1]);
  if (high != 0) x = apply(x, TenPowersHigh[high - 1]);
  return x;
}

}  // namespace sphere::console
