/*
 * Runs ShowErrorReport against a fake that records the system calls, and checks which bytes reach
 * which handle and in what order. The expected report is FormatErrorReport's text put through the
 * real conversion, so no test spells the report out. The fixture leaves ten characters held in
 * StdOut, which makes the flush show up as a write of its own and gives it something to fail on;
 * the conversion test starts with nothing held.
 */
#include "errors/show_error_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/pending_io_error.h"
#include "console/stream_output.h"
#include "console/text_stream.h"
#include "errors/format_error_report.h"
#include "errors/install_error_kinds.h"
#include "errors/raise_at.h"
#include "platform/real_system_calls.h"
#include "platform/system_error.h"
#include "testing/recording_system_calls.h"

namespace sphere::errors {
namespace {

using console::PendingIoError;
using console::StdOut;

const void* const kAddress = nullptr;

// The report's bytes as the real conversion gives them.
std::string BytesOf(const ErrorReportText& report) {
  platform::RealSystemCalls real;
  // The first call has no buffer and only measures; the second fills a string of exactly that
  // size.
  std::string bytes(static_cast<size_t>(real.WideCharToMultiByte(platform::kCodePageOem, report.view(), nullptr, 0)),
                    '\0');
  real.WideCharToMultiByte(platform::kCodePageOem, report.view(), reinterpret_cast<uint8_t*>(bytes.data()),
                           static_cast<int32_t>(bytes.size()));
  return bytes;
}

// The write calls and the handle look-ups, in order; the rest is conversion detail.
std::vector<std::string> Transfers(const std::vector<std::string>& calls) {
  std::vector<std::string> kept;
  for (const std::string& call : calls) {
    if (call.starts_with("WriteFile") || call.starts_with("GetStdHandle")) kept.push_back(call);
  }
  return kept;
}

// StdOut opened on the fake (handle 2, a disk file) and holding the prompt; stderr is handle 3.
class ShowErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::InitStreams();
    console::PutText(StdOut, u"zadejte r:");
    ASSERT_EQ(StdOut.position, 10u);
    // Whatever set-up recorded is dropped, so the lists begin with ShowErrorReport's own calls.
    calls.calls.clear();
    calls.written.clear();
  }
  void TearDown() override {
    RemoveErrorKinds();
    PendingIoError = 0;
  }
  // Constructed before SetUp runs, so InitStreams already meets the fake.
  test::RecordingSystemCalls calls;
};

TEST_F(ShowErrorReportTest, FlushesStdOutThenWritesTheReportAndAnEmptyLine) {
  EInOutError error(u"Invalid numeric input");
  ShowErrorReport(&error, kAddress);
  const std::string report = BytesOf(FormatErrorReport(&error, kAddress));
  EXPECT_EQ(calls.written, "zadejte r:" + report + "\r\n");
  // The flush needs no look-up because StdOut has its handle, while the report and the line end
  // each look stderr up anew.
  const std::vector<std::string> expected = {
      "WriteFile(2, 10)",   "GetStdHandle(-12)", "WriteFile(3, " + std::to_string(report.size()) + ")",
      "GetStdHandle(-12)", "WriteFile(3, 2)"};
  EXPECT_EQ(Transfers(calls.calls), expected);
  EXPECT_EQ(StdOut.position, 0u);
  EXPECT_EQ(PendingIoError, 0);
}

// The flush's failure is checked at once: its own error leaves the report, whose text
// is never written; the next report finds nothing held and is written.
TEST_F(ShowErrorReportTest, AFailingFlushRaisesItsOwnErrorAndWritesNoReport) {
  InstallErrorKinds();
  calls.write_error = 232;
  EInOutError first(u"Invalid numeric input");
  TObject* second = nullptr;
  try {
    ShowErrorReport(&first, kAddress);
    ADD_FAILURE() << "the report was written";
  } catch (const RaisedError& raised) {
    second = raised.object;
  }
  ASSERT_NE(second, nullptr);
  auto* io_error = second->As<EInOutError>();
  ASSERT_NE(io_error, nullptr);
  EXPECT_EQ(io_error->MessageText, u"I/O error 232");
  EXPECT_EQ(io_error->IoCode, 232);
  EXPECT_EQ(Transfers(calls.calls), std::vector<std::string>{"WriteFile(2, 10)"});
  // Were the number still pending, the check in the next report would raise 232 again.
  EXPECT_EQ(PendingIoError, 0);

  calls.write_error = 0;
  // The written bytes are not cleared: the failed write added nothing to them, and the ten held
  // characters must not turn up there later.
  calls.calls.clear();
  ShowErrorReport(io_error, kAddress);
  EXPECT_EQ(calls.written, BytesOf(FormatErrorReport(io_error, kAddress)) + "\r\n");
  io_error->Release();
}

TEST(ShowErrorReport, AConversionThatYieldsNoBytesWritesOnlyTheLineEnd) {
  console::InitStreams();
  test::RecordingSystemCalls calls;
  // The size query gives no bytes, so the report's write is skipped; the line end lies outside
  // that condition.
  calls.conversion_error = platform::kErrorInvalidParameter;
  Exception error(u"Invalid numeric input");
  ShowErrorReport(&error, kAddress);
  std::vector<std::string> writes;
  for (const std::string& call : calls.calls) {
    if (call.starts_with("WriteFile")) writes.push_back(call);
  }
  EXPECT_EQ(writes, std::vector<std::string>{"WriteFile(3, 2)"});
  EXPECT_EQ(calls.written, "\r\n");
}

}  // namespace
}  // namespace sphere::errors
