/*
 * Builds the EInOutError for the pending I/O code, either on the heap or in a reserved slot. Both
 * ways take the code first, which clears it, then choose the text and store the code in the
 * object.
 */
#include "errors/make_io_error.h"

#include "errors/fill_placeholders.h"
#include "errors/io_check.h"
#include "errors/io_error_messages.h"
#include "errors/message_texts.h"
#include "errors/number_text.h"

namespace sphere::errors {
namespace {

FilledText IoErrorText(int32_t code) {
  for (const IoErrorMessage& entry : IoErrorMessages) {
    // The text is returned unfilled, so code 3 keeps its "%s".
    if (entry.code == code) return FilledText(LoadMessage(entry.message));
  }
  return FillPlaceholders(LoadMessage(MessageId::kIoError), {DecimalText(code).view()});
}

}  // namespace

EInOutError* MakeIoError() {
  const int32_t code = TakePendingIoError();
  auto* error = new EInOutError(IoErrorText(code).view());
  error->IoCode = code;
  return error;
}

EInOutError* PlaceIoError(ReservedError slot) {
  const int32_t code = TakePendingIoError();
  EInOutError* error = PlaceError<EInOutError>(slot, IoErrorText(code).view());
  error->IoCode = code;
  return error;
}

}  // namespace sphere::errors
