/*
 * Drives the check that ends an I/O statement from a pending code to the caught error. Statement
 * calls IoCheck, which signals error number 0 when PendingIoError is not 0; the hook set by
 * InstallErrorKinds then builds the EInOutError and raises it, and the test catches it as
 * RaisedError. PendingIoError is a global that outlives a test, so the fixture and the tests set
 * it back to 0.
 */
#include "errors/io_check.h"

#include <gtest/gtest.h>

#include "console/pending_io_error.h"
#include "errors/install_error_kinds.h"
#include "errors/raise_at.h"

namespace sphere::errors {
namespace {

using console::PendingIoError;

class IoCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallErrorKinds(); }
  void TearDown() override {
    RemoveErrorKinds();
    PendingIoError = 0;
  }
};

// A statement that ends with the check; the error's address must point into it.
[[gnu::noinline]] void Statement() {
  IoCheck();
  asm volatile("");  // keeps the call from becoming a tail jump
}

TEST_F(IoCheckTest, NothingPendingReturnsAndChangesNothing) {
  PendingIoError = 0;
  EXPECT_NO_THROW(Statement());
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(IoCheckTest, PendingCodeBecomesAnInOutErrorAtTheStatement) {
  // Code 3 expects its "%s" still in place, since no file name is filled in; a code without a
  // message of its own, such as 105, is written into the general text.
  const struct {
    int32_t code;
    std::u16string_view message;
  } cases[] = {
      {106, u"Invalid numeric input"},
      {105, u"I/O error 105"},
      {104, u"I/O error 104"},
      {-1, u"I/O error -1"},
      {3, u"Invalid file name - %s"},
      {5, u"File access denied"},
      {2, u"File not found"},
      {4, u"Too many open files"},
      {100, u"Read beyond end of file"},
      {101, u"Disk full"},
      {232, u"I/O error 232"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    PendingIoError = c.code;
    try {
      Statement();
      ADD_FAILURE() << "IoCheck returned";
    } catch (const RaisedError& raised) {
      auto* error = raised.object->As<EInOutError>();
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->ClassName(), "EInOutError");
      EXPECT_EQ(error->MessageText, c.message);
      EXPECT_EQ(error->IoCode, c.code);
      // Just after the call inside Statement, not in IoCheck or in this test.
      const auto* start = reinterpret_cast<const char*>(&Statement);
      const auto* at = static_cast<const char*>(raised.address);
      // A return address follows its call, so it lies strictly past the start; 64 bytes is the
      // bound taken for Statement's code.
      EXPECT_GT(at, start);
      EXPECT_LT(at, start + 64);
      error->Release();
    }
    // Building the error takes the code; one left behind would make the next check signal again.
    EXPECT_EQ(PendingIoError, 0);
  }
}

// Needs no fixture, because taking the code signals nothing and so uses no hook.
TEST(TakePendingIoError, ReturnsTheCodeAndClearsIt) {
  PendingIoError = -7;
  EXPECT_EQ(TakePendingIoError(), -7);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(TakePendingIoError(), 0);
}

}  // namespace
}  // namespace sphere::errors
