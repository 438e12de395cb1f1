/*
 * Returns the calling thread's unit to its start state, leaving other threads' units alone.
 */
#include "fpu/floating_point_unit.h"

namespace sphere::fpu {

void FloatingPointSetUp() {
  FloatingPointUnit& unit = ThisThreadUnit();
  unit.status_flags = 0;
  unit.control_word = kSystemControlWord;
}

}  // namespace sphere::fpu
