// What the program's allocation functions (allocation_functions.cc) do when memory runs
// out: signal the failure without throwing, since throwing needs memory too.
#pragma once

namespace sphere::errors {

// Called by an allocation function that found no memory, with the return address of
// the call that asked for it; signals error number 1 there. Nothing is thrown, since
// throwing needs memory too: before the error machinery is installed (and after it is
// removed) this is run-time error 203 at address; while it is installed OutOfMemoryError
// is taken over by a call, as a fault is, and reported.
[[noreturn]] void SignalAllocationFailure(const void* address);

}  // namespace sphere::errors
