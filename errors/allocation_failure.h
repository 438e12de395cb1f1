// A failed allocation: what the program's allocation functions do when memory runs out.
#pragma once

namespace sphere::errors {

// The return address of the allocating call that failed last; null while none has. The
// top-level handler reports an out-of-memory error that reaches it at this address.
extern const void* FailedAllocationAddress;

// Called by an allocation function that found no memory, with the return address of
// the call that asked for it. Before the error machinery is installed (and after it is
// removed) ends the run with run-time error 203 at address, throwing nothing, since
// neither a hook nor memory for an exception may be there; otherwise records address
// and throws std::bad_alloc, as an allocation function does.
[[noreturn]] void SignalAllocationFailure(const void* address);

}  // namespace sphere::errors
