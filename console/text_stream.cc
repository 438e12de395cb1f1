/*
 * Owns the two shared console streams and sets their state at start-up and between runs in one
 * process.
 */
#include "console/text_stream.h"

#include "console/pending_io_error.h"
#include "console/system_code_page.h"
#include "console/text_stream_testing.h"
#include "platform/system_calls.h"

namespace sphere::console {

TTextStream StdIn{};
TTextStream StdOut{};

void InitStreams() {
  StdIn.mode = TStreamMode::kClosed;
  StdOut.mode = TStreamMode::kClosed;
  SystemCodePage = platform::GetACP();
}

void ResetConsole() {
  // This zeroes mode too, which matches no TStreamMode value until InitStreams sets kClosed.
  StdIn = {};
  StdOut = {};
  PendingIoError = 0;
}

}  // namespace sphere::console
