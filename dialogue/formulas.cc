#include "dialogue/formulas.h"

#include "fpu/arithmetic.h"

namespace sphere::dialogue {

// The constant multiplies the power of r last: any other grouping changes last bits.
double Objem(double r) {
  const fpu::Extended radius = fpu::FromDouble(r);
  fpu::Extended t = fpu::Multiply(radius, radius);
  t = fpu::Multiply(t, radius);
  t = fpu::Multiply(t, kVolumeConstant);
  return fpu::RoundToDouble(t);
}

double Povrch(double r) {
  const fpu::Extended radius = fpu::FromDouble(r);
  fpu::Extended t = fpu::Multiply(radius, radius);
  t = fpu::Multiply(t, kSurfaceConstant);
  return fpu::RoundToDouble(t);
}

}  // namespace sphere::dialogue
