/*
 * Sends a raised object onward: null becomes a numeric run-time error, otherwise TakeOverByCall
 * receives the object if set, and RaisedError is thrown if not.
 */
#include "errors/raise_at.h"

#include "errors/run_error.h"

namespace sphere::errors {

TakeOverByCallFunction TakeOverByCall = nullptr;

void RaiseAt(TObject* object, const void* address) {
  if (object == nullptr) RunError(kRunErrorNullRaise, address);
  if (TakeOverByCall != nullptr) {
    TakeOverByCall(object, address);
    __builtin_unreachable();
  }
  throw RaisedError{object, address};
}

}  // namespace sphere::errors
