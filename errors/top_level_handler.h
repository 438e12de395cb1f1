// The top-level handler, where every error of the run ends up and is reported, whether
// thrown or, where unwinding is not possible, handed over by a call.
#pragma once

#include "errors/error_kinds.h"
#include "errors/message_texts.h"
#include "platform/fault_signals.h"

namespace sphere::errors {

// Runs program and takes over every error it throws (raised errors, trapped
// floating-point exceptions, any other exception), reporting it through ReportHook, with
// the floating-point unit set up afresh, or ending the run with its run-time error. Installs no fault signals: processor faults
// stay with whoever handles them (RunUnderTopLevelHandler installs them). program itself
// is expected to end the run; one that returns ends as the normal end does.
[[noreturn]] void RunUnderTopLevelHandlerWithoutFaultSignals(void (*program)());

// Takes an error over by a call instead of a throw: the floating-point reset, then the
// report through ReportHook or run-time error 217. For the paths that cannot throw.
[[noreturn]] void TakeOverWithoutUnwinding(TObject* object, const void* address);

// Takes a processor fault over by a call: its object from ErrorFromFault, reported with
// the fault's code address.
[[noreturn]] void TakeOverFault(const platform::ExceptionRecord& record);

// --- The report of an error object reaching the top level.

// The system's own report hook: ShowErrorReport, then EndRun(1).
[[noreturn]] void ReportAndEndRun(TObject* object, const void* address);

// Writes out what StdOut holds, checks that write, then writes the report and an empty
// line to the standard error handle. A failing flush raises its own EInOutError from
// here instead.
void ShowErrorReport(const TObject* object, const void* address);

// The report text, cut at kFilledTextCapacity characters.
using ErrorReportText = FilledText;

// "Exception <class> in module <file> at <offset>.", CR LF, the message and its period,
// CR LF; cut at 1024 characters. The module is the one that holds address.
ErrorReportText FormatErrorReport(const TObject* object, const void* address);

}  // namespace sphere::errors
