#include "dialogue/dialogue.h"

#include <cstdint>
#include <string_view>

#include "console/input_give_back.h"
#include "console/pending_io_error.h"
#include "console/put_real.h"
#include "console/read_real.h"
#include "console/stream_input.h"
#include "console/stream_output.h"
#include "console/text_stream.h"
#include "dialogue/formulas.h"
#include "errors/end_run.h"
#include "errors/installing.h"
#include "errors/raising.h"
#include "fpu/arithmetic.h"
#include "fpu/floating_point_unit.h"

namespace sphere::dialogue {

namespace {

// The three stored values of the run. Each is stored before it is read, so neither a
// start value nor a run again in one process needs one put in.
double r;       // the radius as read
double objem;   // the volume, Objem(r)
double povrch;  // the surface area, Povrch(r)

using console::StdIn;
using console::StdOut;

// The shut-down step of the streams. After a normal run the checked flush and close that
// end the dialogue have left nothing in StdOut, so this close writes nothing. After an
// error a file of radii is left just past what the run consumed, as after a normal run;
// a failure then has nowhere to go: the report of the error stands alone.
void CloseStandardStreams() {
  (void)console::GiveBackUnreadInput(StdIn);
  console::CloseStream(StdIn);
  console::CloseStream(StdOut);
}

// One result line: the label, the value in a field of 7 with 2 decimals, CR LF.
// Inlined into each statement, so that each check has its own code address.
[[gnu::always_inline]] inline void PutResultLine(std::u16string_view label, double value) {
  console::PutText(StdOut, label);
  console::PutReal(StdOut, fpu::FromDouble(value), 7, 2);
  console::PutLineEnd(StdOut);
  errors::IoCheck();
}

void Dialogue() {
  // 1: the prompt; the first use of StdOut opens it.
  console::PutText(StdOut, u"zadejte r:");
  console::EndStatement(StdOut);
  errors::IoCheck();
  // 2: the radius; an overflow of the rounding to double traps before SkipLine.
  r = fpu::RoundToDouble(console::ReadReal(StdIn));
  console::SkipLine(StdIn);
  errors::IoCheck();
  // 3 and 4: the formulas; an overflow traps inside them.
  objem = Objem(r);
  povrch = Povrch(r);
  // 5 to 7: the result lines.
  PutResultLine(u"polomer:", r);
  PutResultLine(u"objem je:", objem);
  PutResultLine(u"povrch je", povrch);
  // 8: on a console, the wait for one more line.
  console::SkipLine(StdIn);
  errors::IoCheck();
  // The input is done with: a file of radii is left just past this run's lines, for the
  // next run to read on.
  const uint32_t give_back_code = console::GiveBackUnreadInput(StdIn);
  // What a file or pipe still holds goes out here, and the output is closed, checked
  // like every statement, so that results which cannot be written are reported rather
  // than lost: some file systems report a failed write only at the close. A failed
  // give-back is reported there too, unless the output failed, which matters more.
  console::FlushOutput(StdOut);
  console::CloseOutputHandle(StdOut);
  if (console::PendingIoError == 0) console::PendingIoError = static_cast<int32_t>(give_back_code);
  errors::IoCheck();
}

}  // namespace

void StartUpAndRunDialogue() {
  fpu::FloatingPointSetUp();
  console::InitStreams();
  errors::AddShutDownStep(CloseStandardStreams);
  errors::InstallErrorKinds();
  errors::AddShutDownStep(errors::RemoveErrorKinds);
  Dialogue();
  errors::EndRun(0);
}

}  // namespace sphere::dialogue
