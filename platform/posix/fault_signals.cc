#include "platform/fault_signals.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>

#include "platform/coverage_counters.h"
#include "platform/exception_codes.h"

namespace sphere::platform {
namespace {

// A data address this close to the stack pointer, on either side, belongs to the stack
// that has run out: a push or call beyond it where the stack grows (downward, or upward on
// PA-RISC), or a store into the frame just made.
constexpr uintptr_t kStackOverflowReach = 0x10000;

// Room for the fault path: making the error object, the report and the shut-down.
constexpr size_t kAlternateStackSize = 0x40000;
// The largest page a Linux CPU of ours may use, for the guard where the stack ends.
constexpr size_t kLargestPage = 0x10000;

// PA-RISC's stacks grow upward, the alternate one too: its guard is the reserve's last
// page, not its first.
#if defined(__hppa__)
constexpr bool kStackGrowsUp = true;
#else
constexpr bool kStackGrowsUp = false;
#endif

// The alternate stack, with room to align its guard page: static storage, reserved when
// the program is loaded, so that no address-space limit at which the program starts can
// leave a stack overflow without its report.
alignas(16) unsigned char alternate_stack_reserve[kAlternateStackSize + 2 * kLargestPage];

FaultHandler installed_handler = nullptr;

// The signal's code when the CPU names it, else the code of the nearest meaning.
uint32_t FloatingPointCode(int si_code) {
  switch (si_code) {
    case FPE_INTDIV: return kStatusIntegerDivideByZero;
#if defined(__hppa__)
    // PA-RISC has no divide instruction: GCC's division routines trap a zero divisor with
    // a conditional trap, which Linux sends as FPE_CONDTRAP.
    case FPE_CONDTRAP: return kStatusIntegerDivideByZero;
#endif
    case FPE_INTOVF: return kStatusIntegerOverflow;
    case FPE_FLTDIV: return kStatusFloatDivideByZero;
    case FPE_FLTOVF: return kStatusFloatOverflow;
    case FPE_FLTUND: return kStatusFloatUnderflow;
    case FPE_FLTRES: return kStatusFloatInexactResult;
    case FPE_FLTSUB: return kStatusArrayBoundsExceeded;
    default: return kStatusFloatInvalidOperation;
  }
}

// What the kernel passes a handler as its third argument.
#if defined(__sparc__) && defined(__arch64__)
using SignalContext = sigcontext;
#else
using SignalContext = ucontext_t;
#endif

struct Registers {
  uintptr_t pc;
  uintptr_t sp;
  uintptr_t access;  // kAccessRead, kAccessWrite or kAccessExecute
};

#if defined(__x86_64__) || defined(__i386__)
#if defined(__x86_64__)
constexpr int kPcRegister = REG_RIP;
constexpr int kSpRegister = REG_RSP;
#else
constexpr int kPcRegister = REG_EIP;
constexpr int kSpRegister = REG_ESP;
#endif
// The page-fault error code: bit 1 set for a write, bit 4 for an instruction fetch.
Registers RegistersOf(const ucontext_t& context) {
  const auto& regs = context.uc_mcontext.gregs;
  const auto error = static_cast<uintptr_t>(regs[REG_ERR]);
  uintptr_t access = kAccessRead;
  if (error & 0x10) {
    access = kAccessExecute;
  } else if (error & 0x02) {
    access = kAccessWrite;
  }
  return {static_cast<uintptr_t>(regs[kPcRegister]), static_cast<uintptr_t>(regs[kSpRegister]), access};
}
#elif defined(__aarch64__)
// The kernel appends the exception syndrome register as an extension record; its class
// tells an instruction abort (0x20) from a data abort (0x24), whose bit 6 is set for a write.
Registers RegistersOf(const ucontext_t& context) {
  constexpr uint32_t kEsrMagic = 0x45535201;
  const auto& mc = context.uc_mcontext;
  uintptr_t access = kAccessRead;
  size_t offset = 0;
  while (offset + 8 <= sizeof mc.__reserved) {
    uint32_t magic;
    uint32_t size;
    std::memcpy(&magic, mc.__reserved + offset, 4);
    std::memcpy(&size, mc.__reserved + offset + 4, 4);
    if (magic == 0 || size < 8) break;
    if (magic == kEsrMagic && offset + 16 <= sizeof mc.__reserved) {
      uint64_t esr;
      std::memcpy(&esr, mc.__reserved + offset + 8, 8);
      const uint64_t exception_class = esr >> 26;
      if (exception_class == 0x20) {
        access = kAccessExecute;
      } else if (exception_class == 0x24 && (esr & 0x40)) {
        access = kAccessWrite;
      }
      break;
    }
    offset += size;
  }
  return {static_cast<uintptr_t>(mc.pc), static_cast<uintptr_t>(mc.sp), access};
}
#elif defined(__s390x__)
// The kernel keeps the translation-exception identification, which holds the store
// indication, to itself: the context has the PSW and the general registers only, and every
// data fault reads as a read. General register 15 is the stack pointer.
Registers RegistersOf(const ucontext_t& context) {
  const auto& mc = context.uc_mcontext;
  return {static_cast<uintptr_t>(mc.psw.addr), static_cast<uintptr_t>(mc.gregs[15]), kAccessRead};
}
#elif defined(__arm__)
// The kernel passes the fault status register as error_code: bit 11 (WnR) set for a write;
// an instruction fetch's (a prefetch abort's) status it marks with bit 31.
Registers RegistersOf(const ucontext_t& context) {
  constexpr unsigned long kFsrWrite = 1UL << 11;
  constexpr unsigned long kFsrPrefetch = 1UL << 31;
  const auto& mc = context.uc_mcontext;
  uintptr_t access = kAccessRead;
  if (mc.error_code & kFsrPrefetch) {
    access = kAccessExecute;
  } else if (mc.error_code & kFsrWrite) {
    access = kAccessWrite;
  }
  return {static_cast<uintptr_t>(mc.arm_pc), static_cast<uintptr_t>(mc.arm_sp), access};
}
#elif defined(__powerpc__)
// The kernel's indices into the general registers (PT_R1, PT_NIP, PT_TRAP and PT_DSISR of
// asm/ptrace.h, which clashes with the C library's headers), the same on 32 and 64 bits. An
// instruction storage or segment interrupt (0x400, 0x480) is a fetch; a data storage
// interrupt (0x300) has bit 0x02000000 (DSISR_ISSTORE) of its status register set for a
// store. The trap word's lowest bits are the kernel's flags. (qemu-user writes neither word:
// they keep whatever the stack held.)
Registers RegistersOf(const ucontext_t& context) {
  constexpr int kR1 = 1;
  constexpr int kNip = 32;
  constexpr int kTrap = 40;
  constexpr int kDsisr = 42;
  constexpr unsigned long kDsisrIsStore = 0x02000000;
#if defined(__powerpc64__)
  const auto& regs = context.uc_mcontext.gp_regs;
#else
  // 32-bit: the registers lie elsewhere in the signal frame, and the context points at them.
  const auto& regs = context.uc_mcontext.uc_regs->gregs;
#endif
  const unsigned long trap = regs[kTrap] & ~0xFUL;
  uintptr_t access = kAccessRead;
  if (trap == 0x400 || trap == 0x480) {
    access = kAccessExecute;
  } else if (trap == 0x300 && (regs[kDsisr] & kDsisrIsStore)) {
    access = kAccessWrite;
  }
  return {static_cast<uintptr_t>(regs[kNip]), static_cast<uintptr_t>(regs[kR1]), access};
}
#elif defined(__sparc__) && defined(__arch64__)
// 64-bit SPARC's kernel passes no ucontext_t but its own frame, the C library's struct
// sigcontext: the siginfo, then the registers as the trap saved them, tpc the code address
// and u_regs[14] the interrupted code's %o6, its stack pointer less the stack bias of 2047.
// Nothing in it tells the kind of access: every data fault reads as a read.
Registers RegistersOf(const sigcontext& context) {
  constexpr uintptr_t kStackBias = 2047;
  const auto& regs = context.sigc_regs;
  return {static_cast<uintptr_t>(regs.tpc), static_cast<uintptr_t>(regs.u_regs[14]) + kStackBias, kAccessRead};
}
#elif defined(__m68k__)
// gregs holds the pc (R_PC) and the user stack pointer (R_SP, a7). Past the floating-point
// state in the words the C library reserves, the kernel copies the CPU's exception frame:
// its format/vector word (word 54), then the frame's rest. An access fault (vector offset 8)
// tells a write by the 68040's special status word in a format 7 frame (RW, 0x0100, clear),
// the 68020's and 68030's in a format A or B frame (RW, 0x0040, clear), or the 68060's
// fault status long word in a format 4 frame (W, 0x00800000, set).
Registers RegistersOf(const ucontext_t& context) {
  constexpr int kFormatVectorWord = 54;
  const auto& mc = context.uc_mcontext;
  const auto format_vector = static_cast<uint32_t>(context.__glibc_reserved1[kFormatVectorWord]);
  const auto* frame = reinterpret_cast<const unsigned char*>(&context.__glibc_reserved1[kFormatVectorWord + 1]);
  const auto word = [frame](int offset, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | frame[offset + i];
    return value;
  };
  bool write = false;
  if ((format_vector & 0xFFF) == 8) {
    switch (format_vector >> 12) {
      case 0x7: write = (word(4, 2) & 0x0100) == 0; break;
      case 0xA:
      case 0xB: write = (word(2, 2) & 0x0040) == 0; break;
      case 0x4: write = (word(4, 4) & 0x00800000) != 0; break;
      default: break;
    }
  }
  return {static_cast<uintptr_t>(mc.gregs[R_PC]), static_cast<uintptr_t>(mc.gregs[R_SP]),
          write ? kAccessWrite : kAccessRead};
}
#elif defined(__hppa__)
// The instruction address offset queue's head is the code address, its lowest two bits the
// privilege level; general register 30 is the stack pointer. The interruption's status and
// offset registers stay with the kernel: every data fault reads as a read.
Registers RegistersOf(const ucontext_t& context) {
  const auto& mc = context.uc_mcontext;
  return {static_cast<uintptr_t>(mc.sc_iaoq[0] & ~3UL), static_cast<uintptr_t>(mc.sc_gr[30]), kAccessRead};
}
#elif defined(__alpha__)
// sc_pc is the code address, register 30 the stack pointer. The memory-management fault's
// arguments from the PALcode are kept as the trap arguments; the third, the cause, is 1 for
// a store and -1 for an instruction fetch (0 for a load).
Registers RegistersOf(const ucontext_t& context) {
  const auto& mc = context.uc_mcontext;
  uintptr_t access = kAccessRead;
  if (mc.sc_traparg_a2 == 1) {
    access = kAccessWrite;
  } else if (mc.sc_traparg_a2 == ~0UL) {
    access = kAccessExecute;
  }
  return {static_cast<uintptr_t>(mc.sc_pc), static_cast<uintptr_t>(mc.sc_regs[30]), access};
}
#elif defined(__sh__)
// The SuperH context holds the registers and the pc, not the exception's event code: every
// data fault reads as a read. General register 15 is the stack pointer.
Registers RegistersOf(const ucontext_t& context) {
  const auto& mc = context.uc_mcontext;
  return {static_cast<uintptr_t>(mc.pc), static_cast<uintptr_t>(mc.gregs[15]), kAccessRead};
}
#elif defined(__mips__)
// The MIPS context holds the registers and the pc, not the cause register: every data fault
// reads as a read. General register 29 is the stack pointer.
Registers RegistersOf(const ucontext_t& context) {
  const auto& mc = context.uc_mcontext;
  return {static_cast<uintptr_t>(mc.pc), static_cast<uintptr_t>(mc.gregs[29]), kAccessRead};
}
#elif defined(__riscv)
// The RISC-V context holds the registers and the pc, not the trap cause: every data fault
// reads as a read.
Registers RegistersOf(const ucontext_t& context) {
  const auto& regs = context.uc_mcontext.__gregs;
  return {static_cast<uintptr_t>(regs[REG_PC]), static_cast<uintptr_t>(regs[REG_SP]), kAccessRead};
}
#else
#error "fault_signals: no register layout for this CPU"
#endif

// Ends the process the way the signal would have without our handler.
void DieOfSignal(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  RaiseAfterCounters(signal_number);
  _exit(128 + signal_number);  // GCOVR_EXCL_LINE: raise with the default action does not return
}

void OnFaultSignal(int signal_number, siginfo_t* info, void* context) {
  // A signal sent by a process (kill, raise, sigqueue) is no fault: keep its default.
  if (info->si_code <= 0) DieOfSignal(signal_number);
  installed_handler(RecordFromSignal(signal_number, *info, context));
  // The handler came back: running the instruction again would only fault again.
  DieOfSignal(signal_number);
}

}  // namespace

ExceptionRecord RecordFromSignal(int signal_number, const siginfo_t& info, const void* context) {
  const Registers registers = RegistersOf(*static_cast<const SignalContext*>(context));
  ExceptionRecord record;
  record.exception_address = reinterpret_cast<const void*>(registers.pc);
  switch (signal_number) {
    case SIGSEGV:
    case SIGBUS: {
      const auto data = reinterpret_cast<uintptr_t>(info.si_addr);
      const bool near_stack_pointer =
          data + kStackOverflowReach >= registers.sp && data < registers.sp + kStackOverflowReach;
      record.exception_code = near_stack_pointer ? kStatusStackOverflow : kStatusAccessViolation;
      record.parameter_count = 2;
      record.parameters[0] = registers.access;
      record.parameters[1] = data;
      break;
    }
    case SIGFPE:
      record.exception_code = FloatingPointCode(info.si_code);
      break;
    default:  // SIGILL
      record.exception_code = info.si_code == ILL_PRVOPC ? kStatusPrivilegedInstruction
                                                         : kStatusIllegalInstruction;
  }
  return record;
}

bool InstallFaultSignals(FaultHandler handler) {
  // The page where the stack ends, its lowest (its highest where it grows upward), stays
  // inaccessible, so that overrunning the fault path's own stack faults instead of writing
  // over whatever lies beyond it. Without that guard (a page of static storage the system
  // will not protect) the stack still serves.
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto reserve = reinterpret_cast<uintptr_t>(alternate_stack_reserve);
  const uintptr_t reserve_end = reserve + sizeof alternate_stack_reserve;
  const uintptr_t guard = kStackGrowsUp ? (reserve_end & ~(page - 1)) - page : (reserve + page - 1) & ~(page - 1);
  uintptr_t stack_start = reserve;
  uintptr_t stack_end = reserve_end;
  if (page <= kLargestPage && mprotect(reinterpret_cast<void*>(guard), page, PROT_NONE) == 0) {
    if (kStackGrowsUp) {
      stack_end = guard;
    } else {
      stack_start = guard + page;
    }
  }
  stack_t stack{};
  stack.ss_sp = reinterpret_cast<void*>(stack_start);
  stack.ss_size = stack_end - stack_start;
  // What the system refuses is left out, and the rest still installed: without the
  // alternate stack only a stack overflow goes unreported.
  bool whole = sigaltstack(&stack, nullptr) == 0;
  installed_handler = handler;
  constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
  {  // a scope of its own: the mask below can take its room on a nearly exhausted stack
    struct sigaction action {};
    action.sa_sigaction = OnFaultSignal;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER: a fault inside the fault path reaches the handler again instead of
    // killing the process, so that it can end the run with its run-time error.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (int signal_number : kFaultSignals) {
      if (sigaction(signal_number, &action, nullptr) != 0) whole = false;
    }
  }
  // A fault signal blocked by whoever started the program (the mask survives exec) would
  // not reach the handler: the kernel kills the process with it at once, silently.
  sigset_t faults;
  sigemptyset(&faults);
  for (int signal_number : kFaultSignals) sigaddset(&faults, signal_number);
  if (pthread_sigmask(SIG_UNBLOCK, &faults, nullptr) != 0) whole = false;
  return whole;
}

}  // namespace sphere::platform
