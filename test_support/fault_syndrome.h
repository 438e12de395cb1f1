// What this machine's fault signals tell: whether a write is told from a read, which
// data address is shown, and whether integer division by zero arrives as SIGFPE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sphere::test {

// True when a write fault's signal context says it was a write. x86 always passes the
// page-fault error code; AArch64 passes the exception syndrome, ARM its fault status,
// POWER its data storage status, Alpha the fault's cause and the 68k its access fault
// frame, where qemu-user may pass none, and there every access reads as a read; s390x,
// MIPS, RISC-V, SPARC, PA-RISC and SuperH never do.
bool WriteFaultsAreToldApart();

// The data address a fault at address reports: the address itself, or on s390x, whose
// translation-exception identification holds only the page, the start of its 4 KiB page.
uintptr_t FaultAddressShown(uintptr_t address);

// Why integer division by zero cannot be tested as a processor fault here, or empty when
// it arrives as SIGFPE with FPE_INTDIV (FPE_CONDTRAP on PA-RISC), as Linux delivers it where
// the CPU or its division routine traps. On a CPU that never traps (ARM, AArch64, POWER,
// RISC-V, SuperH) the division gives a value; on the others a probe divides by zero and
// looks: on MIPS, qemu-user delivers the compiler's conditional trap as SIGTRAP instead, and
// on SPARC it ends the program on the trap.
std::string WhyDivisionByZeroIsUntested();

// Code bytes in which a fault's address must lie.
struct CodeWindow {
  const void* start;
  size_t size;
  bool Holds(const void* address) const {
    const auto* at = static_cast<const char*>(address);
    return at >= static_cast<const char*>(start) && at < static_cast<const char*>(start) + size;
  }
};

// Where Divide's division by zero faults (processor_faults.h): in Divide itself, or where
// the CPU has no divide instruction in the routine Divide calls: on PA-RISC GCC's millicode
// $$divI, whose trap lies some hundreds of bytes in; on Alpha the C library's __divl, which
// traps in a stub of its own without a symbol, so that there the window is the few bytes
// around the address at which the division probe's trap arrived (its si_addr).
CodeWindow DivisionFaultSite();

}  // namespace sphere::test
