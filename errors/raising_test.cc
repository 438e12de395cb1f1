/*
 * Checks what becomes of an error number in three states of the run: with the error kinds
 * installed, with errors taken over by a call, and with no hook at all. In the first two the
 * raised object is caught and its kind, text and address are compared; without a hook the process
 * ends, so those cases run as death tests. The later tests drive the same path from a pending I/O
 * code through IoCheck. PendingIoError and the hooks are shared by the tests, so the fixtures put
 * them back after each one.
 */
#include "errors/raising.h"

#include <gtest/gtest.h>

#include "console/pending_io_error.h"
#include "errors/installing.h"
#include "errors/run_state.h"
#include "errors/run_state_testing.h"
#include "errors/top_level_handler.h"
#include "test_support/code_start.h"

namespace sphere::errors {
namespace {

using console::PendingIoError;

const void* const kAddress = reinterpret_cast<const void*>(0x00401234);

// The error SignalError raises for number while the machinery is installed.
RaisedError Raised(uint8_t number) {
  // SignalError never returns, so the catch is the one way out and no return is needed after it.
  // The copy holds just the object's pointer; letting go of the object is left to the caller.
  try {
    SignalError(number, kAddress);
  } catch (const RaisedError& raised) {
    return raised;
  }
}

class SignalErrorInstalled : public ::testing::Test {
 protected:
  void SetUp() override { InstallErrorKinds(); }
  void TearDown() override {
    RemoveErrorKinds();
    // A code left pending would be picked up by the next test that calls IoCheck or makes an I/O
    // error.
    PendingIoError = 0;
  }
};

TEST_F(SignalErrorInstalled, NumbersThreeToTwentySixMakeTheirKindWithTheTextUnfilled) {
  // Kind and text are both compared because neither is enough alone: 15 to 20 are all
  // EVariantError. The text of 22 keeps its %x, since raising by number supplies no value for it.
  const struct {
    uint8_t number;
    std::string_view kind;
    std::u16string_view message;
  } cases[] = {
      {3, "EDivByZero", u"Division by zero"},
      {4, "ERangeError", u"Range check error"},
      {5, "EIntOverflow", u"Integer overflow"},
      {6, "EInvalidOp", u"Invalid floating point operation"},
      {7, "EZeroDivide", u"Floating point division by zero"},
      {8, "EOverflow", u"Floating point overflow"},
      {9, "EUnderflow", u"Floating point underflow"},
      {10, "EInvalidCast", u"Invalid class typecast"},
      {11, "EAccessViolation", u"Access violation"},
      {12, "EPrivilege", u"Privileged instruction"},
      {13, "EControlC", u"Control-C hit"},
      {14, "EStackOverflow", u"Stack overflow"},
      {15, "EVariantError", u"Invalid variant type conversion"},
      {16, "EVariantError", u"Invalid variant operation"},
      {17, "EVariantError", u"Variant method calls not supported"},
      {18, "EVariantError", u"Error creating variant or safe array"},
      {19, "EVariantError", u"Invalid argument"},
      {20, "EVariantError", u"Variant or safe array index out of bounds"},
      {21, "EAssertionFailed", u"Assertion failed"},
      {22, "EExternalException", u"External exception %x"},
      {23, "EIntfCastError", u"Interface not supported"},
      {24, "ESafecallException", u"Exception in safecall method"},
      {25, "EMonitorLockException", u"Object lock not owned"},
      {26, "ENoMonitorSupportException", u"Monitor support function not initialized"},
  };
  for (const auto& c : cases) {
    const RaisedError raised = Raised(c.number);
    EXPECT_EQ(raised.address, kAddress);
    auto* error = raised.object->As<Exception>();
    ASSERT_NE(error, nullptr) << int{c.number};
    EXPECT_EQ(error->ClassName(), c.kind) << int{c.number};
    EXPECT_EQ(error->MessageText, c.message) << int{c.number};
    // As gives null for kinds that are not EExternal, so this applies to the external ones alone.
    // They were raised by number, with no processor fault behind them, and so carry no record.
    if (auto* external = error->As<EExternal>()) {
      EXPECT_FALSE(external->FaultRecord.has_value()) << int{c.number};
    }
    // Made on the heap for this one raise, so the catcher lets go of it.
    error->Release();
  }
}

TEST_F(SignalErrorInstalled, OutOfMemoryAndInvalidPointerRaiseThePremadeObjects) {
  // The pointers are compared, not just the kinds: each raise of 1 must hand out the same object,
  // even after a Release.
  const RaisedError first = Raised(1);
  first.object->Release();  // a handler letting go of it must not lose it
  const RaisedError second = Raised(1);
  EXPECT_EQ(first.object, OutOfMemoryError);
  EXPECT_EQ(second.object, OutOfMemoryError);
  EXPECT_EQ(OutOfMemoryError->ClassName(), "EOutOfMemory");
  EXPECT_EQ(OutOfMemoryError->MessageText, u"Out of memory");
  EXPECT_EQ(Raised(129).object, OutOfMemoryError);  // only the low seven bits count

  EXPECT_EQ(Raised(2).object, InvalidPointerError);
  EXPECT_EQ(InvalidPointerError->ClassName(), "EInvalidPointer");
  EXPECT_EQ(InvalidPointerError->MessageText, u"Invalid pointer operation");
}

TEST_F(SignalErrorInstalled, NumbersZeroAndAboveTwentySixTakeThePendingIoCode) {
  // 0 lies below the mapped range, 27 just above it, and 127 is the highest number seven bits can
  // hold. A pending 0 still makes an error, as making the object does not ask whether a code is
  // set.
  const struct {
    uint8_t number;
    int32_t pending;
    std::u16string_view message;
  } cases[] = {
      {0, 106, u"Invalid numeric input"},
      {200, 0, u"I/O error 0"},  // 200 is 72
      {27, 5, u"File access denied"},
      {127, 300, u"I/O error 300"},
  };
  for (const auto& c : cases) {
    // Set anew in each round, because making the error object clears it.
    PendingIoError = c.pending;
    const RaisedError raised = Raised(c.number);
    auto* error = raised.object->As<EInOutError>();
    ASSERT_NE(error, nullptr) << int{c.number};
    EXPECT_EQ(error->MessageText, c.message) << int{c.number};
    // The object keeps the whole code: 300 stays 300 here, though as an exit code it would be cut
    // to 44.
    EXPECT_EQ(error->IoCode, c.pending) << int{c.number};
    EXPECT_EQ(PendingIoError, 0) << int{c.number};
    error->Release();
  }
}

// Errors taken over by a call, as once memory has run out or while a fault is reported:
// the take-over here throws, so that the test gets the object back.
class SignalErrorTakenOver : public SignalErrorInstalled {
 protected:
  // RaiseAt treats the point after this call as unreachable, so a take-over must not return;
  // leaving by a throw keeps to that.
  [[noreturn]] static void ThrowTakenOver(TObject* object, const void* address) { throw RaisedError{object, address}; }
  void SetUp() override {
    SignalErrorInstalled::SetUp();
    TakeOverByCallFromNowOn(ThrowTakenOver);
  }
  void TearDown() override {
    // The take-over outlasts a single raise: left set, it would send the errors of later tests
    // through ThrowTakenOver as well.
    ResetRunState();
    SignalErrorInstalled::TearDown();
  }
};

// Taken over by a call, a numbered error is made in the storage reserved for it, never on
// the heap, whose memory may be gone.
TEST_F(SignalErrorTakenOver, ANumberedErrorIsMadeInReservedStorage) {
  // One case for each way of making a numbered error: 5 goes through PlaceMappedError, 0 through
  // PlaceIoError.
  const struct {
    uint8_t number;
    int32_t pending;
    std::string_view kind;
    std::u16string_view message;
  } cases[] = {
      {5, 0, "EIntOverflow", u"Integer overflow"},
      {0, 106, "EInOutError", u"Invalid numeric input"},
  };
  for (const auto& c : cases) {
    PendingIoError = c.pending;
    const RaisedError raised = Raised(c.number);
    EXPECT_EQ(raised.address, kAddress);
    // Both rounds use the same slot, so the second object is built over the first. Each must be
    // checked within its own round, and there is no heap object to let go of.
    EXPECT_TRUE(IsReserved(raised.object)) << int{c.number};
    EXPECT_EQ(raised.object->ClassName(), c.kind);
    EXPECT_EQ(raised.object->As<Exception>()->MessageText, c.message) << int{c.number};
  }
}

// Without the machinery every number ends the process with its run-time error code.
TEST(SignalErrorNotInstalled, EndsTheRunWithTheRunTimeErrorCode) {
  // Codes need not be unique or nonzero: 3 and 7 both give 200, and 22 gives 0. Number 129 is cut
  // to 1 and gives 203; 200 is cut to 72, which has no row in the table and so is its own exit
  // code. Number 0 takes the low byte of the pending code, 300 giving 44.
  const struct {
    uint8_t number;
    int32_t pending;
    int exit_code;
  } cases[] = {
      {3, 0, 200},   {22, 0, 0},    {100, 0, 100}, {0, 300, 44},  {200, 0, 72},  {1, 0, 203},
      {129, 0, 203}, {2, 0, 204},   {26, 0, 236},  {0, 0, 0},     {127, 0, 127}, {7, 0, 200},
      {4, 0, 201},   {5, 0, 215},   {6, 0, 207},   {8, 0, 205},   {9, 0, 206},   {10, 0, 219},
      {11, 0, 216},  {12, 0, 218},  {13, 0, 217},  {14, 0, 202},  {15, 0, 220},  {16, 0, 221},
      {17, 0, 222},  {18, 0, 223},  {19, 0, 224},  {20, 0, 225},  {21, 0, 227},  {23, 0, 228},
      {24, 0, 229},  {25, 0, 235},
  };
  for (const auto& c : cases) {
    // The statement runs in a child process, so the code it sets never reaches this one.
    EXPECT_EXIT(
        {
          PendingIoError = c.pending;
          SignalError(c.number, kAddress);
        },
        ::testing::ExitedWithCode(c.exit_code), "")
        << int{c.number};
  }
}

// Neither throws nor ends the run, so control comes back to SignalError.
void ReturningHook(uint8_t, const void*) {}

TEST(SignalErrorNotInstalled, AHookThatReturnsFallsBackToTheRunTimeError) {
  // The hooks are set in the child alone, so nothing has to be removed afterwards. The other two
  // are passed on as they are; 3 then ends the run with 200, as with no hook.
  EXPECT_EXIT(
      {
        SetHooks({ReturningHook, ReportHook, fault_error_maker});
        SignalError(3, kAddress);
      },
      ::testing::ExitedWithCode(200), "");
}

TEST(RaiseAt, NullObjectEndsTheRunWithRunTimeError216) {
  EXPECT_EXIT(RaiseAt(nullptr, kAddress), ::testing::ExitedWithCode(216), "");
}

using console::PendingIoError;

// IoCheck throws only through the installed hook; without it, a pending code would end the test
// process.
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
  // The error carries the address this call returns to. As a tail jump, IoCheck would return
  // straight to Statement's caller, and the address would lie outside Statement.
  IoCheck();
  asm volatile("");  // keeps the call from becoming a tail jump
}

TEST_F(IoCheckTest, NothingPendingReturnsAndChangesNothing) {
  PendingIoError = 0;
  EXPECT_NO_THROW(Statement());
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(IoCheckTest, PendingCodeBecomesAnInOutErrorAtTheStatement) {
  // Codes with a row in IoErrorMessages give its text unchanged, so 3 keeps its %s. The others are
  // written in decimal into the general text, sign included: -1 gives "I/O error -1".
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
      const auto* start = static_cast<const char*>(test::CodeStart(&Statement));
      const auto* at = static_cast<const char*>(raised.address);
      // A return address follows its call, so it is strictly past the start. How far past depends
      // on the instructions before the call, hence a range and not an exact offset.
      EXPECT_GT(at, start);
      EXPECT_LT(at, start + 64);
      error->Release();
    }
    // Were the code still pending, the next IoCheck would raise the same failure again.
    EXPECT_EQ(PendingIoError, 0);
  }
}

TEST(TakePendingIoError, ReturnsTheCodeAndClearsIt) {
  // A negative code comes back whole, and only once: the second call finds 0.
  PendingIoError = -7;
  EXPECT_EQ(TakePendingIoError(), -7);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(TakePendingIoError(), 0);
}

}  // namespace
}  // namespace sphere::errors
