/*
 * Reports an object that reached the top level, then ends the run with code 1.
 */
#include "errors/report_hook.h"

#include "errors/end_run.h"
#include "errors/show_error_report.h"

namespace sphere::errors {

ReportHookFunction ReportHook = nullptr;

void ReportAndEndRun(TObject* object, const void* address) {
  ShowErrorReport(object, address);
  EndRun(1);
}

}  // namespace sphere::errors
