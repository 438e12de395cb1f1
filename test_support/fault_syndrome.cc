#include "test_support/fault_syndrome.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "test_support/child_process.h"
#include "test_support/processor_faults.h"

#if defined(__aarch64__) || defined(__arm__) || defined(__powerpc__) || defined(__alpha__) || defined(__m68k__)
#include <sys/mman.h>
#include <ucontext.h>
#endif

namespace sphere::test {

#if defined(__aarch64__) || defined(__arm__) || defined(__powerpc__) || defined(__alpha__) || defined(__m68k__)
namespace {

// Whether the context of a write fault carries what tells it from a read: AArch64's
// exception syndrome record, ARM's fault status with its write bit (WnR), POWER's data
// storage status with its store bit, Alpha's fault cause (1, a store), the 68k's access
// fault frame (vector offset 8 in the format/vector word the kernel copies past the
// floating-point state). A real kernel passes them; qemu-user may not.
bool ContextTellsTheWrite(const ucontext_t& context) {
#if defined(__aarch64__)
  constexpr uint32_t kEsrMagic = 0x45535201;
  const auto& reserved = context.uc_mcontext.__reserved;
  for (size_t offset = 0; offset + 8 <= sizeof reserved;) {
    uint32_t header[2];
    std::memcpy(header, reserved + offset, sizeof header);
    if (header[0] == kEsrMagic) return true;
    if (header[0] == 0 || header[1] < 8) break;
    offset += header[1];
  }
  return false;
#elif defined(__arm__)
  return (context.uc_mcontext.error_code & (1UL << 11)) != 0;
#elif defined(__powerpc__)
  // PT_TRAP a data storage interrupt, PT_DSISR with DSISR_ISSTORE: qemu-user writes neither,
  // and they hold what the stack held.
#if defined(__powerpc64__)
  const auto& regs = context.uc_mcontext.gp_regs;
#else
  const auto& regs = context.uc_mcontext.uc_regs->gregs;
#endif
  return (regs[40] & ~0xFUL) == 0x300 && (regs[42] & 0x02000000) != 0;
#elif defined(__alpha__)
  return context.uc_mcontext.sc_traparg_a2 == 1;
#else
  return (context.__glibc_reserved1[54] & 0xFFF) == 8;
#endif
}

// Exits 1 when the context tells the write.
void ExitWithWriteTold(int, siginfo_t*, void* context) {
  _exit(ContextTellsTheWrite(*static_cast<ucontext_t*>(context)) ? 1 : 0);
}

}  // namespace

bool WriteFaultsAreToldApart() {
  static const bool told_apart = [] {
    const ChildResult probe = RunInChild([] {
      const auto page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
      void* page = mmap(nullptr, page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (page == MAP_FAILED) return 2;
      struct sigaction action {};
      action.sa_sigaction = ExitWithWriteTold;
      action.sa_flags = SA_SIGINFO;
      sigaction(SIGSEGV, &action, nullptr);
      *static_cast<volatile int*>(page) = 7;
      return 3;
    });
    return probe.exit_code == 1;
  }();
  return told_apart;
}
#elif defined(__s390x__) || defined(__mips__) || defined(__riscv) || defined(__sparc__) || defined(__hppa__) || \
    defined(__sh__)
bool WriteFaultsAreToldApart() { return false; }
#else
bool WriteFaultsAreToldApart() { return true; }
#endif

#if defined(__s390x__)
uintptr_t FaultAddressShown(uintptr_t address) { return address & ~uintptr_t{0xFFF}; }
#else
uintptr_t FaultAddressShown(uintptr_t address) { return address; }
#endif

// Whether integer division by zero is a processor fault: x86, s390x, SPARC and the 68k
// trap, GCC makes MIPS trap (a conditional trap beside each division), and the division
// routines trap on CPUs without a divide instruction: the C library's on Alpha (a trap to
// the PALcode), GCC's on PA-RISC (a conditional trap); ARM, AArch64, POWER, RISC-V and
// SuperH give a value instead.
#if defined(__x86_64__) || defined(__i386__) || defined(__s390x__) || defined(__mips__) || defined(__sparc__) || \
    defined(__m68k__) || defined(__alpha__) || defined(__hppa__)
namespace {

// The code Linux sends SIGFPE with for the trap: PA-RISC's is a conditional trap's.
#if defined(__hppa__)
constexpr int kDivisionCode = FPE_CONDTRAP;
#else
constexpr int kDivisionCode = FPE_INTDIV;
#endif

// What arrived: the signal, its code and its address.
struct Arrival {
  int signal;
  int code;
  uintptr_t address;
};

// Writes what arrived to standard output and ends the probe.
void WriteTheSignal(int signal, siginfo_t* info, void*) {
  const Arrival arrived{signal, info->si_code, reinterpret_cast<uintptr_t>(info->si_addr)};
  _exit(write(STDOUT_FILENO, &arrived, sizeof arrived) == sizeof arrived ? 0 : 2);
}

// The probe's trap, when it arrived as a signal.
Arrival division_trap{};

}  // namespace

std::string WhyDivisionByZeroIsUntested() {
  static const std::string why = [] {
    const ChildResult probe = RunInChild([] {
      struct sigaction action {};
      action.sa_sigaction = WriteTheSignal;
      action.sa_flags = SA_SIGINFO;
      // Each signal the trap might arrive as, so that none ends the probe with a core dump.
      for (const int signal : {SIGFPE, SIGTRAP, SIGILL}) sigaction(signal, &action, nullptr);
      DivideByZero();
      return 3;
    });
    Arrival arrived{};
    // The emulator itself ended the program on the trap (qemu-user stops on a trap it has
    // no signal for, saying so): no signal can be tested there.
    if (probe.signal == 0 && probe.exit_code != 0 && probe.exit_code != 3 && probe.out.empty() &&
        probe.err.find("trap") != std::string::npos) {
      return "integer division by zero ends the program without a signal, exit code " +
             std::to_string(probe.exit_code) + ", where Linux gives SIGFPE: the emulator (qemu-user) says " +
             probe.err.substr(0, probe.err.find('\n'));
    }
    // No signal arrived, or the probe failed: the tests run and show what happens.
    if (probe.exit_code != 0 || probe.out.size() != sizeof arrived) return std::string();
    std::memcpy(&arrived, probe.out.data(), sizeof arrived);
    division_trap = arrived;
    if (arrived.signal == SIGFPE && arrived.code == kDivisionCode) return std::string();
    return "integer division by zero arrives as signal " + std::to_string(arrived.signal) + " (" +
           strsignal(arrived.signal) + ") with si_code " + std::to_string(arrived.code) +
           ", where Linux gives SIGFPE with " +
           (kDivisionCode == FPE_INTDIV ? "FPE_INTDIV" : "FPE_CONDTRAP") + ": the emulator (qemu-user) delivers the trap otherwise";
  }();
  return why;
}
#else
std::string WhyDivisionByZeroIsUntested() { return "integer division by zero does not trap on this CPU"; }
#endif

#if defined(__hppa__)
extern "C" void DivisionRoutine() __asm__("$$divI");
#endif

CodeWindow DivisionFaultSite() {
#if defined(__alpha__)
  (void)WhyDivisionByZeroIsUntested();
  return {reinterpret_cast<const void*>(division_trap.address - 16), 32};
#elif defined(__hppa__)
  return {CodeStart(&DivisionRoutine), 1024};
#else
  return {CodeStart(&Divide), 64};
#endif
}

}  // namespace sphere::test
