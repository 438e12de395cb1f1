// Checks that an operation traps with a floating-point fault of a given kind.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "fpu/floating_point_fault.h"
#include "test_support/call_site.h"

namespace sphere::test {

// What tests tell faults apart by.
using FaultKind = fpu::ExceptionFlag;

// The kind a fault carries; the one place that reads it from the fault.
FaultKind KindOf(const fpu::FloatingPointFault& fault);

// Runs operation; the fault it throws, or nothing when it returns.
std::optional<fpu::FloatingPointFault> FaultFrom(const std::function<void()>& operation);

// Expects operation to throw a fault of kind, failing at the caller's line otherwise;
// gives the fault, for checks of its address.
std::optional<fpu::FloatingPointFault> ExpectFault(const std::function<void()>& operation, FaultKind kind,
                                                   CallSite where = CallSite::Here());

}  // namespace sphere::test
