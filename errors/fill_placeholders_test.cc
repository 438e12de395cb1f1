#include "errors/fill_placeholders.h"

#include <gtest/gtest.h>

namespace sphere::errors {
namespace {

TEST(FillPlaceholders, FillsInOrderAndTakesValuesLiterally) {
  EXPECT_EQ(FillPlaceholders(u"at %p in module '%s'. %s of %p", {u"1", u"m", u"Read", u"0"}).view(),
            u"at 1 in module 'm'. Read of 0");
  // A value that looks like a format is text, not a format: nothing is read from it.
  EXPECT_EQ(FillPlaceholders(u"module '%s' at %p", {u"%s%n%p%d", u"00401000"}).view(),
            u"module '%s%n%p%d' at 00401000");
}

TEST(FillPlaceholders, PlaceholdersWithoutAValueStay) {
  EXPECT_EQ(FillPlaceholders(u"External exception %x", {}).view(), u"External exception %x");
  EXPECT_EQ(FillPlaceholders(u"%d and %d", {u"1"}).view(), u"1 and %d");
  EXPECT_EQ(FillPlaceholders(u"ends in %", {u"1"}).view(), u"ends in %");
}

}  // namespace
}  // namespace sphere::errors
