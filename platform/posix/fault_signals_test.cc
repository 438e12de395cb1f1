#include "platform/fault_signals.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/coverage_counters.h"
#include "test_support/child_process.h"
#include "test_support/fault_syndrome.h"
#include "test_support/processor_faults.h"

namespace sphere::platform {
namespace {

constexpr uintptr_t kPc = 0x00401234;
constexpr uintptr_t kSp = 0x7F000000;

// What the kernel passes a handler: on 64-bit SPARC its struct sigcontext, elsewhere a
// ucontext_t.
#if defined(__sparc__) && defined(__arch64__)
using KernelContext = sigcontext;
#else
using KernelContext = ucontext_t;
#endif

// A signal context as the kernel leaves it: pc, sp and how the data address was accessed;
// on 32-bit POWER a ucontext_t pointing at its registers, which the kernel keeps elsewhere
// in its frame. The context is a base, not a member: RISC-V's ucontext_t ends in an array
// of no elements, which no struct may hold as a member.
struct SignalContext : KernelContext {
  explicit SignalContext(uintptr_t access);
  SignalContext(const SignalContext&) = delete;
  SignalContext& operator=(const SignalContext&) = delete;
  KernelContext& context = *this;
#if defined(__powerpc__) && !defined(__powerpc64__)
  mcontext_t registers{};
#endif
};

SignalContext::SignalContext([[maybe_unused]] uintptr_t access) : KernelContext{} {
#if defined(__x86_64__) || defined(__i386__)
#if defined(__x86_64__)
  context.uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(kPc);
  context.uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(kSp);
#else
  context.uc_mcontext.gregs[REG_EIP] = static_cast<greg_t>(kPc);
  context.uc_mcontext.gregs[REG_ESP] = static_cast<greg_t>(kSp);
#endif
  // Page-fault error code: user mode, page present or not, plus write or fetch.
  context.uc_mcontext.gregs[REG_ERR] =
      static_cast<greg_t>(0x4 | (access == kAccessWrite ? 0x2 : 0) | (access == kAccessExecute ? 0x10 : 0));
#elif defined(__aarch64__)
  context.uc_mcontext.pc = kPc;
  context.uc_mcontext.sp = kSp;
  // An exception syndrome record: data abort (class 0x24), bit 6 for a write;
  // instruction abort (class 0x20) for a fetch.
  const uint32_t header[2] = {0x45535201, 16};
  const uint64_t esr = access == kAccessExecute ? (uint64_t{0x20} << 26)
                                                : (uint64_t{0x24} << 26) | (access == kAccessWrite ? 0x40 : 0);
  std::memcpy(context.uc_mcontext.__reserved, header, sizeof header);
  std::memcpy(context.uc_mcontext.__reserved + 8, &esr, sizeof esr);
#elif defined(__s390x__)
  // The context has no word for the kind of access.
  context.uc_mcontext.psw.addr = kPc;
  context.uc_mcontext.gregs[15] = kSp;
#elif defined(__arm__)
  context.uc_mcontext.arm_pc = kPc;
  context.uc_mcontext.arm_sp = kSp;
  // The fault status: a translation fault, bit 11 for a write, bit 31 for a prefetch abort.
  context.uc_mcontext.error_code =
      0x5 | (access == kAccessWrite ? 1UL << 11 : 0) | (access == kAccessExecute ? 1UL << 31 : 0);
#elif defined(__powerpc__)
#if defined(__powerpc64__)
  auto& regs = context.uc_mcontext.gp_regs;
#else
  context.uc_mcontext.uc_regs = &registers;
  auto& regs = registers.gregs;
#endif
  regs[32] = kPc;  // PT_NIP
  regs[1] = kSp;   // PT_R1
  // PT_TRAP: a data storage interrupt (0x300), its status with DSISR_ISSTORE for a store;
  // an instruction storage interrupt (0x400) for a fetch.
  regs[40] = access == kAccessExecute ? 0x400 : 0x300;
  regs[42] = 0x40000000 | (access == kAccessWrite ? 0x02000000 : 0);
#elif defined(__sparc__) && defined(__arch64__)
  // The context has no word for the kind of access; %o6 is the stack pointer less 2047.
  context.sigc_regs.tpc = kPc;
  context.sigc_regs.u_regs[14] = kSp - 2047;
#elif defined(__m68k__)
  context.uc_mcontext.gregs[R_PC] = kPc;
  context.uc_mcontext.gregs[R_SP] = kSp;
  // A 68040's access fault frame (format 7, vector offset 8) after the format/vector word:
  // the effective address, then the special status word, its RW bit (0x0100) set for a read.
  // An instruction fetch reads.
  context.__glibc_reserved1[54] = 0x7008;
  const uint16_t status = access == kAccessWrite ? 0x0005 : 0x0105;
  const unsigned char frame[6] = {0x12, 0x34, 0x56, 0x78, static_cast<unsigned char>(status >> 8),
                                  static_cast<unsigned char>(status)};
  std::memcpy(&context.__glibc_reserved1[55], frame, sizeof frame);
#elif defined(__hppa__)
  // The context has no word for the kind of access; the queue's lowest bits are the
  // privilege level, 3 for user code.
  context.uc_mcontext.sc_iaoq[0] = kPc | 3;
  context.uc_mcontext.sc_iaoq[1] = (kPc + 4) | 3;
  context.uc_mcontext.sc_gr[30] = kSp;
#elif defined(__alpha__)
  context.uc_mcontext.sc_pc = kPc;
  context.uc_mcontext.sc_regs[30] = kSp;
  // The memory-management fault's cause: 0 a load, 1 a store, -1 an instruction fetch.
  context.uc_mcontext.sc_traparg_a2 = access == kAccessWrite ? 1 : access == kAccessExecute ? ~0UL : 0;
#elif defined(__sh__)
  // The context has no word for the kind of access.
  context.uc_mcontext.pc = kPc;
  context.uc_mcontext.gregs[15] = kSp;
#elif defined(__mips__)
  // The context has no word for the kind of access.
  context.uc_mcontext.pc = kPc;
  context.uc_mcontext.gregs[29] = kSp;
#elif defined(__riscv)
  // The context has no word for the kind of access.
  context.uc_mcontext.__gregs[REG_PC] = kPc;
  context.uc_mcontext.__gregs[REG_SP] = kSp;
#endif
}

// The access a record names for a fault of this kind.
uintptr_t AccessShown([[maybe_unused]] uintptr_t access) {
#if defined(__s390x__) || defined(__mips__) || defined(__riscv) || defined(__sparc__) || defined(__hppa__) || \
    defined(__sh__)
  return kAccessRead;
#elif defined(__m68k__)
  return access == kAccessExecute ? kAccessRead : access;
#else
  return access;
#endif
}

siginfo_t Info(int si_code, uintptr_t address) {
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  info.si_code = si_code;
  info.si_addr = reinterpret_cast<void*>(address);
  return info;
}

TEST(RecordFromSignal, MapsEachSignalToTheExceptionCodeOfTheSameMeaning) {
  const struct {
    int signal_number;
    int si_code;
    uint32_t exception_code;
  } cases[] = {
      {SIGFPE, FPE_INTDIV, 0xC0000094}, {SIGFPE, FPE_INTOVF, 0xC0000095},
      {SIGFPE, FPE_FLTDIV, 0xC000008E}, {SIGFPE, FPE_FLTOVF, 0xC0000091},
      {SIGFPE, FPE_FLTUND, 0xC0000093}, {SIGFPE, FPE_FLTRES, 0xC000008F},
      {SIGFPE, FPE_FLTINV, 0xC0000090}, {SIGFPE, FPE_FLTSUB, 0xC000008C},
      {SIGILL, ILL_PRVOPC, 0xC0000096}, {SIGILL, ILL_ILLOPC, 0xC000001D},
      {SIGILL, ILL_ILLOPN, 0xC000001D}, {SIGILL, ILL_PRVREG, 0xC000001D},
  };
  const SignalContext context(kAccessRead);
  for (const auto& c : cases) {
    const ExceptionRecord record = RecordFromSignal(c.signal_number, Info(c.si_code, kPc), &context.context);
    EXPECT_EQ(record.exception_code, c.exception_code) << c.signal_number << " " << c.si_code;
    EXPECT_EQ(record.exception_address, reinterpret_cast<const void*>(kPc));
    EXPECT_EQ(record.parameter_count, 0u);
  }
}

TEST(RecordFromSignal, MemoryFaultsCarryAccessAndDataAddress) {
  const struct {
    int signal_number;
    uintptr_t data;
    uintptr_t access;
    uint32_t exception_code;
  } cases[] = {
      {SIGSEGV, 0, kAccessRead, 0xC0000005},
      {SIGSEGV, 0x12345678, kAccessWrite, 0xC0000005},
      {SIGSEGV, 0, kAccessExecute, 0xC0000005},
      {SIGBUS, 0x1000, kAccessWrite, 0xC0000005},
      // At or just below the stack pointer: a push or call into the guard.
      {SIGSEGV, kSp - 8, kAccessWrite, 0xC00000FD},
      {SIGSEGV, kSp - 0xFFFF, kAccessWrite, 0xC00000FD},
      {SIGSEGV, kSp + 0x200, kAccessRead, 0xC00000FD},
      // Just above it: where PA-RISC's stack, which grows upward, makes its next frame.
      {SIGSEGV, kSp + 8, kAccessWrite, 0xC00000FD},
      {SIGSEGV, kSp + 0xFFFF, kAccessWrite, 0xC00000FD},
      // The reach's ends: 64 KiB below the stack pointer, and just short of 64 KiB above.
      {SIGSEGV, kSp - 0x10000, kAccessWrite, 0xC00000FD},
      {SIGSEGV, kSp + 0xFFFF, kAccessRead, 0xC00000FD},
      // Far enough from it to be a plain bad pointer.
      {SIGSEGV, kSp + 0x10000, kAccessRead, 0xC0000005},
      {SIGSEGV, kSp - 0x10001, kAccessWrite, 0xC0000005},
      {SIGSEGV, kSp + 0x10000, kAccessRead, 0xC0000005},
  };
  for (const auto& c : cases) {
    const SignalContext context(c.access);
    const ExceptionRecord record =
        RecordFromSignal(c.signal_number, Info(SEGV_MAPERR, c.data), &context.context);
    SCOPED_TRACE(testing::Message() << std::hex << c.data);
    EXPECT_EQ(record.exception_code, c.exception_code);
    EXPECT_EQ(record.exception_address, reinterpret_cast<const void*>(kPc));
    EXPECT_EQ(record.parameter_count, 2u);
    EXPECT_EQ(record.parameters[0], AccessShown(c.access));
    EXPECT_EQ(record.parameters[1], c.data);
  }
}

#if defined(__m68k__)
// Each MMU CPU's access fault frame tells a write its own way; any other frame tells nothing.
TEST(RecordFromSignal, ReadsTheAccessFromEach68kAccessFaultFrame) {
  const struct {
    const char* cpu;
    unsigned long format_vector;
    unsigned char frame[8];  // the frame after its format/vector word
    uintptr_t access;
  } cases[] = {
      {"68040, write", 0x7008, {0x12, 0x34, 0x56, 0x78, 0x00, 0x05}, kAccessWrite},
      {"68040, read", 0x7008, {0x12, 0x34, 0x56, 0x78, 0x01, 0x05}, kAccessRead},
      {"68030 short bus cycle, write", 0xA008, {0x00, 0x00, 0x01, 0x05}, kAccessWrite},
      {"68030 short bus cycle, read", 0xA008, {0x00, 0x00, 0x01, 0x45}, kAccessRead},
      {"68020 long bus cycle, write", 0xB008, {0x00, 0x00, 0x01, 0x05}, kAccessWrite},
      {"68020 long bus cycle, read", 0xB008, {0x00, 0x00, 0x01, 0x45}, kAccessRead},
      {"68060, write", 0x4008, {0x12, 0x34, 0x56, 0x78, 0x00, 0x80, 0x00, 0x04}, kAccessWrite},
      {"68060, read", 0x4008, {0x12, 0x34, 0x56, 0x78, 0x01, 0x00, 0x00, 0x04}, kAccessRead},
      {"68060, read-modify-write", 0x4008, {0x12, 0x34, 0x56, 0x78, 0x01, 0x80, 0x00, 0x04}, kAccessWrite},
      {"68040, not an access fault", 0x7018, {0x12, 0x34, 0x56, 0x78, 0x00, 0x05}, kAccessRead},
      {"no frame", 0x0000, {}, kAccessRead},
  };
  for (const auto& c : cases) {
    SignalContext context(kAccessRead);
    context.context.__glibc_reserved1[54] = c.format_vector;
    std::memcpy(&context.context.__glibc_reserved1[55], c.frame, sizeof c.frame);
    const ExceptionRecord record = RecordFromSignal(SIGSEGV, Info(SEGV_ACCERR, 0x1000), &context.context);
    EXPECT_EQ(record.parameters[0], c.access) << c.cpu;
  }
}
#endif

// A real fault, from the CPU through the kernel: the handler sees the instruction that
// faulted, the data address (its page on s390x) and a write where the context tells it.
test::CodeWindow fault_site{};

void ShowRecord(const ExceptionRecord& record) {
  fprintf(stderr, "%08X %ju %jX %s\n", record.exception_code, static_cast<uintmax_t>(record.parameters[0]),
          static_cast<uintmax_t>(record.parameters[1]),
          fault_site.Holds(record.exception_address) ? "at the fault site" : "elsewhere");
  ExitAfterCounters(42);
}

[[gnu::noinline]] void WriteTo(volatile int* address) { *address = 7; }

void ShowCode(const ExceptionRecord& record) {
  fprintf(stderr, "%08X\n", record.exception_code);
  ExitAfterCounters(42);
}

TEST(InstallFaultSignalsDeathTest, ARealWriteFaultReachesTheHandlerAsARecord) {
  const auto page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* page = mmap(nullptr, page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  auto* target = reinterpret_cast<volatile int*>(static_cast<char*>(page) + 0x40);
  char expected[64];
  snprintf(expected, sizeof expected, "^C0000005 %d %jX at the fault site\n$",
           test::WriteFaultsAreToldApart() ? 1 : 0,
           static_cast<uintmax_t>(test::FaultAddressShown(reinterpret_cast<uintptr_t>(target))));
  EXPECT_EXIT(
      {
        fault_site = (test::CodeWindow{test::CodeStart(&WriteTo), 256});  // parenthesised: the comma would split the macro argument
        if (!InstallFaultSignals(ShowRecord)) _exit(2);
        WriteTo(target);
      },
      ::testing::ExitedWithCode(42), expected);
  munmap(page, page_size);
}

// Installs the handlers in a process whose starter blocked every signal (the mask
// survives exec), then faults.
test::ChildResult FaultWithEverySignalBlocked(void (*fault)()) {
  return test::RunInChild([fault] {
    sigset_t all;
    sigfillset(&all);
    if (sigprocmask(SIG_BLOCK, &all, nullptr) != 0) return 3;
    if (!InstallFaultSignals(ShowCode)) return 2;
    fault();
    return 4;
  });
}

// The fault still reaches the handler: blocked, it would kill the process silently.
TEST(InstallFaultSignalsDeathTest, FaultsReachTheHandlerWhateverMaskTheProcessInherited) {
  const struct {
    const char* name;
    void (*fault)();
    const char* code;
  } faults[] = {
      {"write", test::WriteWild, "C0000005"},
      {"stack overflow", test::OverflowTheStack, "C00000FD"},
  };
  for (const auto& f : faults) {
    const test::ChildResult run = FaultWithEverySignalBlocked(f.fault);
    EXPECT_EQ(run.signal, 0) << f.name;
    EXPECT_EQ(run.exit_code, 42) << f.name;
    EXPECT_EQ(run.err, std::string(f.code) + "\n") << f.name;
  }
}

// Whether the stack grows upward: a frame below the caller's lies above its local.
[[gnu::noinline]] bool StackGrowsUpFrom(const volatile char& caller_local) {
  volatile char here = 0;
  return reinterpret_cast<uintptr_t>(&here) > reinterpret_cast<uintptr_t>(&caller_local);
}

// The page where the alternate stack ends, its lowest or, where the stack grows upward
// (PA-RISC), its highest, is inaccessible: a fault path that overruns its stack faults
// there instead of writing over what lies beyond.
TEST(InstallFaultSignalsDeathTest, TheAlternateStackEndsInAnInaccessiblePageWhereItGrows) {
  const test::ChildResult run = test::RunInChild([] {
    if (!InstallFaultSignals(ShowCode)) return 2;
    stack_t stack{};
    if (sigaltstack(nullptr, &stack) != 0) return 3;
    volatile char here = 0;
    const bool grows_up = StackGrowsUpFrom(here);
    const auto start = reinterpret_cast<uintptr_t>(stack.ss_sp);
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t guard = grows_up ? start + stack.ss_size : start - page;
    FILE* maps = fopen("/proc/self/maps", "r");
    if (maps == nullptr) return 4;
    char line[512];
    std::string found;
    while (fgets(line, sizeof line, maps) != nullptr) {
      uintptr_t from = 0;
      uintptr_t to = 0;
      char permissions[8] = {};
      if (sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %7s", &from, &to, permissions) == 3 && from <= guard &&
          guard + page <= to) {
        found += std::string(permissions) + (grows_up ? " the stack above\n" : " the stack below\n");
      }
    }
    fclose(maps);
    return write(STDOUT_FILENO, found.data(), found.size()) == static_cast<ssize_t>(found.size()) ? 0 : 5;
  });
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, ::testing::MatchesRegex("---p the stack (above|below)\n"));
}

// The alternate stack is reserved with the program: a process that can map nothing more
// still has it, so that a stack overflow there, the fault most likely then, reaches the
// handler. (Under qemu-user the limit binds nothing: the emulator keeps it for itself.)
TEST(InstallFaultSignalsDeathTest, AStackOverflowReachesTheHandlerWhenNothingMoreCanBeMapped) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps memory of its own as the stack grows";
#endif
  const test::ChildResult run = test::RunInChild([] {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) return 3;
    limit.rlim_cur = 0;
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    if (!InstallFaultSignals(ShowCode)) return 2;
    test::OverflowTheStack();
    return 4;
  });
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 42) << "2: the handlers could not be installed";
  EXPECT_EQ(run.err, "C00000FD\n");
}

TEST(InstallFaultSignalsDeathTest, DivisionByZeroReachesTheHandlerWhateverMaskTheProcessInherited) {
  if (const std::string why = test::WhyDivisionByZeroIsUntested(); !why.empty()) GTEST_SKIP() << why;
  const test::ChildResult run = FaultWithEverySignalBlocked(test::DivideByZero);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 42);
  EXPECT_EQ(run.err, "C0000094\n");
}

// Makes the system refuse every call number with ENOMEM from now on, in this process;
// false where it cannot be made to (no seccomp, or an emulator that keeps the call for
// itself).
bool RefuseSystemCall(long number) {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOMEM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    return false;
  }
  // With null arguments each call succeeds or fails otherwise when it is not refused.
  return syscall(number, 0, 0, 0, sizeof(sigset_t)) == -1 && errno == ENOMEM;
}

// A part the system refuses gives false, and the rest is installed all the same: refused
// the alternate stack or the unblocking, a write fault still reaches the handler.
TEST(InstallFaultSignalsDeathTest, WhatTheSystemRefusesGivesFalseAndTheRestIsInstalled) {
  constexpr int kCannotRefuse = 77;
  const struct {
    const char* part;
    long call;
    bool handled;  // whether the fault reaches the handler
  } cases[] = {
      {"the alternate stack", SYS_sigaltstack, true},
      {"the handlers", SYS_rt_sigaction, false},
      {"the unblocking", SYS_rt_sigprocmask, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer asks for the alternate stack itself, at each call that does not return.
    if (c.call == SYS_sigaltstack) continue;
#endif
    const test::ChildResult run = test::RunInChild([&c] {
      if (!RefuseSystemCall(c.call)) return kCannotRefuse;
      if (InstallFaultSignals(ShowCode)) return 2;
      test::WriteWild();
      return 4;
    });
    if (run.exit_code == kCannotRefuse) GTEST_SKIP() << "the system cannot be made to refuse a call here";
    EXPECT_NE(run.exit_code, 2) << "true, though a part was refused";
    if (c.handled) {
      EXPECT_EQ(run.exit_code, 42);
      EXPECT_EQ(run.err, "C0000005\n");
    } else {
      EXPECT_NE(run.exit_code, 42) << run.err;
    }
  }
}

// A fault signal that a process sends (kill, raise) is no fault: the process dies of it
// as it would without the handlers, each signal its own death, and the handler never runs.
TEST(InstallFaultSignalsDeathTest, AFaultSignalSentByAProcessKeepsItsDefaultDeath) {
  for (const int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    SCOPED_TRACE(signal_number);
    const test::ChildResult run = test::RunInChild([signal_number] {
      if (!InstallFaultSignals(ShowCode)) return 2;
      raise(signal_number);
      return 4;
    });
    EXPECT_EQ(run.signal, signal_number);
    // qemu-user says it passed the signal on; nothing else may be written.
    std::string err = run.err;
    if (err.starts_with("qemu: uncaught target signal ")) err.erase(0, err.find('\n') + 1);
    EXPECT_EQ(err, "");
  }
}

// Overrunning the fault path's own stack hits the guard below it: that fault reaches the
// handler again, on the stack afresh, as a stack overflow.
volatile bool overrunning = false;

void OverrunTheFaultPathsStack(const ExceptionRecord& record) {
  if (!overrunning) {
    overrunning = true;
    test::OverflowTheStack();
  }
  ShowCode(record);
}

// Whether this system delivers a fault beyond an alternate stack on that stack afresh: a
// bare handler on a guarded stack of its own overruns it once. A kernel does; qemu-user, on
// some CPUs (32-bit ARM, POWER, MIPS, SPARC), does not, and ends the process with the signal.
volatile bool bare_overrunning = false;

void BareOverrun(int) {
  if (!bare_overrunning) {
    bare_overrunning = true;
    test::OverflowTheStack();
  }
  _exit(42);
}

bool SystemStartsAnOverrunAlternateStackAfresh() {
  const test::ChildResult run = test::RunInChild([] {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = 64 * page;
    char* const block =
        static_cast<char*>(mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (block == MAP_FAILED) return 2;
    volatile char here = 0;
    const bool grows_up = StackGrowsUpFrom(here);
    char* const guard = grows_up ? block + size : block;
    char* const base = grows_up ? block : block + page;
    if (mprotect(guard, page, PROT_NONE) != 0) return 2;
    stack_t stack{};
    stack.ss_sp = base;
    stack.ss_size = size;
    struct sigaction action{};
    action.sa_handler = BareOverrun;
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    if (sigaltstack(&stack, nullptr) != 0 || sigaction(SIGSEGV, &action, nullptr) != 0) return 2;
    test::WriteWild();
    return 4;
  });
  return run.exit_code == 42;
}

TEST(InstallFaultSignalsDeathTest, AnOverrunOfTheFaultPathsStackReachesTheHandlerAgain) {
  const test::ChildResult run = test::RunInChild([] {
    if (!InstallFaultSignals(OverrunTheFaultPathsStack)) return 2;
    test::WriteWild();
    return 4;
  });
  if (run.signal != 0 && !SystemStartsAnOverrunAlternateStackAfresh()) {
    GTEST_SKIP() << "this system does not deliver a fault beyond an alternate stack on it afresh "
                    "(a bare handler dies the same way): "
                 << run.err;
  }
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 42);
  EXPECT_EQ(run.err, "C00000FD\n");
}

// The handler returned: the process dies of the signal rather than faulting forever.
void ReturnAtOnce(const ExceptionRecord&) {}

TEST(InstallFaultSignalsDeathTest, AHandlerThatReturnsLeavesTheDefaultDeath) {
  const auto page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* page = mmap(nullptr, page_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  EXPECT_EXIT(
      {
        if (!InstallFaultSignals(ReturnAtOnce)) _exit(2);
        WriteTo(static_cast<volatile int*>(page));
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  munmap(page, page_size);
}

}  // namespace
}  // namespace sphere::platform
