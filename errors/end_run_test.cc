#include "errors/end_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/pending_io_error.h"
#include "console/stream_open.h"
#include "console/stream_output.h"
#include "console/text_stream.h"
#include "test_support/recording_system_calls.h"

#if !defined(_WIN32)
#include <unistd.h>

#include <string_view>

#include "test_support/child_process.h"
#endif

namespace sphere::errors {
namespace {

using console::StdOut;

const void* AddressOf(uintptr_t value) { return reinterpret_cast<const void*>(value); }

TEST(FormatRunErrorLine, CodeEndsInColumn17AndAddressInColumn29) {
  const struct {
    int32_t code;
    uintptr_t address;
    std::string_view line;
  } cases[] = {
      {3, 0x00401234, "Runtime error   3 at 00401234"},
      {0, 0, "Runtime error   0 at 00000000"},
      {42, 0x1, "Runtime error  42 at 00000001"},
      {99, 0xABCDEF, "Runtime error  99 at 00ABCDEF"},
      {100, 0x10000000, "Runtime error 100 at 10000000"},
      {203, 0xFFFFFFFF, "Runtime error 203 at FFFFFFFF"},
      {255, 0x80000000, "Runtime error 255 at 80000000"},
      // The field holds three digits, a code's most: more never reach into the text before it.
      {1234, 0x1, "Runtime error 234 at 00000001"},
      {-1, 0x1, "Runtime error 295 at 00000001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatRunErrorLine(c.code, AddressOf(c.address)).view(), c.line);
  }
}

// An address of more than 8 digits widens the field; nothing is cut or overwritten.
TEST(FormatRunErrorLine, AWideAddressWidensTheField) {
  if constexpr (sizeof(uintptr_t) < 8) {
    GTEST_SKIP() << "addresses have 8 hexadecimal digits at most";
  } else {
    const struct {
      int32_t code;
      uint64_t address;
      std::string_view line;
    } cases[] = {
        {217, 0x100000000, "Runtime error 217 at 100000000"},
        {216, 0x7FFF12345678, "Runtime error 216 at 7FFF12345678"},
        {5, 0xFFFFFFFFFFFFFFFF, "Runtime error   5 at FFFFFFFFFFFFFFFF"},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(FormatRunErrorLine(c.code, AddressOf(static_cast<uintptr_t>(c.address))).view(), c.line);
    }
  }
}

// StdOut on the fake (handle 2), in the state a case names.
class WriteRunErrorLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::InitStreams();
    calls.calls.clear();
  }
  void TearDown() override { console::PendingIoError = 0; }
  test::RecordingSystemCalls calls;
};

TEST_F(WriteRunErrorLineTest, DrainsWhatStdOutHoldsFirstThenTheLineAndItsEnd) {
  console::PutText(StdOut, u"zadejte r:");
  calls.calls.clear();
  WriteRunErrorLine(205, AddressOf(0x00401234));
  EXPECT_EQ(calls.written, "zadejte r:Runtime error 205 at 00401234\r\n");
  const std::vector<std::string> writes = {"WriteFile(2, 10)", "WriteFile(2, 29)", "WriteFile(2, 2)"};
  std::vector<std::string> seen;
  for (const std::string& call : calls.calls) {
    if (call.starts_with("WriteFile")) seen.push_back(call);
  }
  EXPECT_EQ(seen, writes);
  EXPECT_EQ(StdOut.position, 0u);
}

TEST_F(WriteRunErrorLineTest, NothingHeldOrStdOutClosedWritesOnlyTheLine) {
  WriteRunErrorLine(216, AddressOf(0x00401234));  // never opened: Closed
  console::EnsureOutputOpen(StdOut);              // opened, holding nothing
  WriteRunErrorLine(203, AddressOf(0x00401234));
  EXPECT_EQ(calls.written, "Runtime error 216 at 00401234\r\nRuntime error 203 at 00401234\r\n");
}

// The drain's failure stores no code: the run is ending with its own code already.
TEST_F(WriteRunErrorLineTest, AFailingDrainIsIgnoredAndStoresNoCode) {
  console::PutText(StdOut, u"zadejte r:");
  calls.calls.clear();
  calls.write_error = 232;
  WriteRunErrorLine(205, AddressOf(0x00401234));
  EXPECT_EQ(console::PendingIoError, 0);
  EXPECT_EQ(StdOut.position, 0u);
  EXPECT_EQ(calls.calls.back(), "WriteFile(2, 2)");  // the line was still attempted
}

#if !defined(_WIN32)

// The whole end of a run, in child processes.

void Say(std::string_view text) {
  if (write(STDOUT_FILENO, text.data(), text.size()) < 0) _exit(99);
}

void StepA() { Say("A"); }
void StepB() { Say("B"); }
void StepC() { Say("C"); }
// A shut-down step that ends the run again, with another code.
void StepEndingAgain() {
  Say("E");
  EndRun(9);
}

TEST(EndRunDeathTest, RunsTheStepsInReverseOrderAndExitsWithTheCode) {
  const test::ChildResult output = test::RunToTheEnd(
      [] {
        AddShutDownStep(StepA);
        AddShutDownStep(StepB);
        AddShutDownStep(StepC);
        EndRun(7);
      },
      7);
  EXPECT_EQ(output.out, "CBA");
  EXPECT_EQ(output.err, "");
}

// An EndRun from inside a step carries on with the steps not yet run, each once; the
// last exit code is the process's.
TEST(EndRunDeathTest, AnEndFromInsideAStepRunsTheRestOnceAndItsCodeWins) {
  const test::ChildResult output = test::RunToTheEnd(
      [] {
        AddShutDownStep(StepA);
        AddShutDownStep(StepB);
        AddShutDownStep(StepEndingAgain);
        AddShutDownStep(StepC);
        EndRun(0);
      },
      9);
  EXPECT_EQ(output.out, "CEBA");
}

// A due run-time error writes its line, after what StdOut held and before the shut-down.
TEST(EndRunDeathTest, ADueRunTimeErrorWritesItsLineBeforeTheShutDown) {
  const test::ChildResult output = test::RunToTheEnd(
      [] {
        console::InitStreams();
        console::PutText(console::StdOut, u"held");
        AddShutDownStep(StepA);
        EndWithRunError(205, reinterpret_cast<const void*>(0x00401234));
      },
      205);
  EXPECT_EQ(output.out, "heldRuntime error 205 at 00401234\r\nA");
  EXPECT_EQ(output.err, "");
}

TEST(EndRunDeathTest, NoDueRunTimeErrorWritesNoLine) {
  const test::ChildResult output = test::RunToTheEnd(
      [] {
        console::InitStreams();
        console::PutText(console::StdOut, u"held");
        EndRun(0);
      },
      0);
  EXPECT_EQ(output.out, "");  // without a shut-down step nothing closes StdOut
}

#endif  // !defined(_WIN32)

}  // namespace
}  // namespace sphere::errors
