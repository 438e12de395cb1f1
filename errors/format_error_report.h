// The text of the report of an unhandled error.
#pragma once

#include "errors/error_kinds.h"
#include "errors/fill_placeholders.h"

namespace sphere::errors {

// The report text, cut at kFilledTextCapacity characters.
using ErrorReportText = FilledText;

// "Exception <class> in module <file> at <offset>.", CR LF, the message and its period,
// CR LF; cut at 1024 characters. The module is the one that holds address.
ErrorReportText FormatErrorReport(const TObject* object, const void* address);

}  // namespace sphere::errors
