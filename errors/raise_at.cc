#include "errors/raise_at.h"

#include "errors/run_error.h"

namespace sphere::errors {

void RaiseAt(TObject* object, const void* address) {
  if (object == nullptr) RunError(kRunErrorNullRaise, address);
  throw RaisedError{object, address};
}

}  // namespace sphere::errors
