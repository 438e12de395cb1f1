// The top-level handler: the one place where every error of the run ends up
// (RunUnderTopLevelHandler, TakeOverWithoutUnwinding); its report (ReportHookFunction
// ReportHook, whose own function is ReportAndEndRun; ShowErrorReport, ErrorReportText,
// FormatErrorReport); and installing what it relies on (InstallErrorKinds,
// RemoveErrorKinds).
#pragma once

#include "errors/error_kinds.h"
#include "errors/message_texts.h"

namespace sphere::errors {

// Installs the top-level handler (for raised errors, trapped floating-point exceptions
// and processor faults) and runs program under it. Every error that leaves program is
// reported through ReportHook or ends the run with its run-time error; program itself
// is expected to end the run.
[[noreturn]] void RunUnderTopLevelHandler(void (*program)());

// As RunUnderTopLevelHandler, but leaves the process's fault signals to their owner:
// for a harness that runs program in-process, where processor faults are its own.
[[noreturn]] void RunUnderTopLevelCatch(void (*program)());

// Takes an error over by a call instead of a throw: the floating-point reset, then the
// report through ReportHook or run-time error 217. For the paths that cannot throw.
[[noreturn]] void TakeOverWithoutUnwinding(TObject* object, const void* address);

// --- The report of an error object reaching the top level.

// Reports object raised at address and ends the run; never returns.
using ReportHookFunction = void (*)(TObject* object, const void* address);

// Set to ReportAndEndRun by InstallErrorKinds, cleared by RemoveErrorKinds; null outside
// that span.
extern ReportHookFunction ReportHook;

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

// --- Installing and removing the error machinery: premade objects and hooks.

// Records the modules, makes the premade objects in reserved storage (allocating
// nothing) and installs ErrorHook, ReportHook and fault_error_maker.
void InstallErrorKinds();

// Releases the premade objects and removes the hooks.
void RemoveErrorKinds();

}  // namespace sphere::errors
