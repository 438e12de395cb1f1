// Whether a fault signal tells a write from a read on this machine.
#pragma once

#include <cstdint>

namespace sphere::test {

// True when a write fault's signal context says it was a write. x86 always
// passes the page-fault error code; AArch64 passes the exception syndrome, ARM its
// fault status and POWER its data storage status, where qemu-user may pass none, and
// there every access reads as a read; s390x, MIPS and RISC-V never do.
bool WriteFaultsAreToldApart();

// The data address a fault at address reports: the address itself, or on s390x, whose
// translation-exception identification holds only the page, the start of its 4 KiB page.
uintptr_t FaultAddressShown(uintptr_t address);

}  // namespace sphere::test
