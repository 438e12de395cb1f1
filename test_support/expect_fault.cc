/*
 * ExpectFault runs the operation through FaultFrom, which turns a throw into an optional, then
 * compares kinds through KindOf and reports a mismatch as a failure at the call site.
 */
#include "test_support/expect_fault.h"

#include <gtest/gtest.h>

namespace sphere::test {

FaultKind KindOf(const fpu::FloatingPointFault& fault) { return fault.flag; }

std::optional<fpu::FloatingPointFault> FaultFrom(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const fpu::FloatingPointFault& fault) {
    // Other exception types are not caught here and reach the caller.
    return fault;
  }
  return std::nullopt;
}

std::optional<fpu::FloatingPointFault> ExpectFault(const std::function<void()>& operation, FaultKind kind,
                                                   CallSite where) {
  const std::optional<fpu::FloatingPointFault> fault = FaultFrom(operation);
  if (!fault) {
    ADD_FAILURE_AT(where.file, where.line) << "no fault; expected kind " << std::hex << int{kind};
  } else if (KindOf(*fault) != kind) {
    ADD_FAILURE_AT(where.file, where.line)
        << "a fault of kind " << std::hex << int{KindOf(*fault)} << "; expected " << int{kind};
  }
  // Returned even when the kind is wrong; empty when nothing was thrown.
  return fault;
}

}  // namespace sphere::test
