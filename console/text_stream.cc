#include "console/text_stream.h"

#include "console/system_code_page.h"
#include "platform/system_calls.h"

namespace sphere::console {

TTextStream StdIn{};
TTextStream StdOut{};

void InitStreams() {
  StdIn.mode = TStreamMode::kClosed;
  StdOut.mode = TStreamMode::kClosed;
  SystemCodePage = platform::GetACP();
}

}  // namespace sphere::console
