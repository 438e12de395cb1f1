#include "test_support/fault_syndrome.h"

#if defined(__aarch64__)
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "test_support/child_process.h"
#endif

namespace sphere::test {

#if defined(__aarch64__)
namespace {

// Exits 1 when the kernel appended the exception syndrome record to the context.
void ExitWithSyndromeFound(int, siginfo_t*, void* context) {
  constexpr uint32_t kEsrMagic = 0x45535201;
  const auto& reserved = static_cast<ucontext_t*>(context)->uc_mcontext.__reserved;
  for (size_t offset = 0; offset + 8 <= sizeof reserved;) {
    uint32_t header[2];
    std::memcpy(header, reserved + offset, sizeof header);
    if (header[0] == kEsrMagic) _exit(1);
    if (header[0] == 0 || header[1] < 8) break;
    offset += header[1];
  }
  _exit(0);
}

}  // namespace

bool WriteFaultsAreToldApart() {
  static const bool told_apart = [] {
    const ChildResult probe = RunInChild([] {
      const auto page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
      void* page = mmap(nullptr, page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (page == MAP_FAILED) return 2;
      struct sigaction action {};
      action.sa_sigaction = ExitWithSyndromeFound;
      action.sa_flags = SA_SIGINFO;
      sigaction(SIGSEGV, &action, nullptr);
      *static_cast<volatile int*>(page) = 7;
      return 3;
    });
    return probe.exit_code == 1;
  }();
  return told_apart;
}
#elif defined(__s390x__)
bool WriteFaultsAreToldApart() { return false; }
#else
bool WriteFaultsAreToldApart() { return true; }
#endif

#if defined(__s390x__)
uintptr_t FaultAddressShown(uintptr_t address) { return address & ~uintptr_t{0xFFF}; }
#else
uintptr_t FaultAddressShown(uintptr_t address) { return address; }
#endif

}  // namespace sphere::test
