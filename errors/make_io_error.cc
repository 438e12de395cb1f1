#include "errors/make_io_error.h"

#include "errors/fill_placeholders.h"
#include "errors/io_check.h"
#include "errors/io_error_messages.h"
#include "errors/message_texts.h"
#include "errors/number_text.h"

namespace sphere::errors {
namespace {

std::u16string IoErrorText(int32_t code) {
  for (const IoErrorMessage& entry : IoErrorMessages) {
    if (entry.code == code) return std::u16string(LoadMessage(entry.message));
  }
  return std::u16string(FillPlaceholders(LoadMessage(MessageId::kIoError), {DecimalText(code).view()}).view());
}

}  // namespace

EInOutError* MakeIoError() {
  const int32_t code = TakePendingIoError();
  auto* error = new EInOutError(IoErrorText(code));
  error->IoCode = code;
  return error;
}

}  // namespace sphere::errors
