// Whether a fault signal tells a write from a read on this machine.
#pragma once

namespace sphere::test {

// True when a write fault's signal context says it was a write. x86 always
// passes the page-fault error code; AArch64 passes the exception syndrome, but
// qemu-user does not, and there every access reads as a read.
bool WriteFaultsAreToldApart();

}  // namespace sphere::test
