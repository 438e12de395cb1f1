// Whether a fault signal tells a write from a read on this machine.
#pragma once

#include <cstdint>

namespace sphere::test {

// True when a write fault's signal context says it was a write. x86 always
// passes the page-fault error code; AArch64 passes the exception syndrome, but
// qemu-user does not, and there every access reads as a read; s390x never does.
bool WriteFaultsAreToldApart();

// The data address a fault at address reports: the address itself, or on s390x, whose
// translation-exception identification holds only the page, the start of its 4 KiB page.
uintptr_t FaultAddressShown(uintptr_t address);

}  // namespace sphere::test
