/*
 * Renders an extended real's raw bits, so +0 and -0 read differently.
 */
#include "test_support/extended_values.h"

#include <cinttypes>
#include <cstdio>

namespace sphere::fpu {

void PrintTo(const Extended& x, std::ostream* out) {
  // 4 + 1 + 16 characters and the terminator take 22 bytes.
  char text[24];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, x.sign_exponent, x.significand);
  *out << text;
}

}  // namespace sphere::fpu
