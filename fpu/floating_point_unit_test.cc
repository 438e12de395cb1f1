/*
 * Checks that set-up overwrites both fields of a dirtied unit, and that two threads alive together
 * reach separate units.
 */
#include "fpu/floating_point_unit.h"

#include <thread>

#include <gtest/gtest.h>

#include "fpu/float_status.h"

namespace sphere::fpu {
namespace {

TEST(FloatingPointUnitTest, SetUpClearsFlagsAndLoadsTheSystemControlWord) {
  FloatingPointUnit& unit = ThisThreadUnit();
  unit.control_word = 0x037F;
  unit.status_flags = kOverflowFlag | kInexactFlag;
  FloatingPointSetUp();
  EXPECT_EQ(unit.control_word, 0x1332);
  EXPECT_EQ(unit.status_flags, 0);
}

TEST(FloatingPointUnitTest, EachThreadHasItsOwnUnit) {
  FloatingPointSetUp();
  ThisThreadUnit().status_flags = kZeroDivideFlag;
  const FloatingPointUnit* main_unit = &ThisThreadUnit();
  const FloatingPointUnit* other_unit = nullptr;
  // Starts non-zero, so the zero expected below can only have been read from the new thread's
  // unit.
  uint8_t other_flags = 0xFF;
  std::thread other([&] {
    other_unit = &ThisThreadUnit();
    other_flags = ThisThreadUnit().status_flags;
    ThisThreadUnit().status_flags = kInvalidFlag;
  });
  // Joining orders the lambda's writes before the reads below; other_unit now dangles and is only
  // compared.
  other.join();
  EXPECT_NE(other_unit, main_unit);
  EXPECT_EQ(other_flags, 0);
  EXPECT_EQ(ThisThreadUnit().status_flags, kZeroDivideFlag);
}

}  // namespace
}  // namespace sphere::fpu
