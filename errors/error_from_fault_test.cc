// Faults taken over as error objects. Every case runs in a child process: the first
// fault of a process marks it as being in the fault path for good.
#include "errors/error_from_fault.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "errors/install_error_kinds.h"
#include "fpu/arithmetic.h"
#include "fpu/floating_point_unit.h"
#include "platform/utf8.h"

namespace sphere::errors {
namespace {

constexpr int kReported = 42;

// Where the faulting function starts; the record's code address must lie inside it.
const void* fault_site = nullptr;

void WriteText(const std::string& text) {
  if (write(STDERR_FILENO, text.data(), text.size()) < 0) _exit(1);
}

std::string Utf8(std::u16string_view text) {
  std::string bytes(platform::Utf8Length(text), '\0');
  platform::EncodeUtf8(text, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

// The test's stand-in for the top-level handler: takes the fault over and shows what it
// made: "kind|message|where".
void ShowFaultError(const platform::ExceptionRecord& record) {
  Exception* error = ErrorFromFault(record);
  const auto* at = static_cast<const char*>(record.exception_address);
  const auto* site = static_cast<const char*>(fault_site);
  const bool at_site = site != nullptr && at >= site && at < site + 256;
  WriteText(std::string(error->ClassName()) + "|" + Utf8(error->MessageText) + "|" +
            (at_site ? "at the fault site" : "elsewhere") + "\n");
  _exit(kReported);
}

void Arm(platform::FaultHandler handler, const void* site) {
  fault_site = site;
  if (!platform::InstallFaultSignals(handler)) _exit(2);
}

__attribute__((noinline, no_sanitize("null"))) int ReadFrom(const volatile int* address) {
  return *address;
}

[[gnu::noinline]] void WriteTo(volatile int* address) { *address = 1; }

volatile uintptr_t null_address = 0;
volatile int never = -1;
volatile int sink;

// Deep enough to exhaust any stack; the depth test keeps it from being a tail call or
// provably endless. Left uninstrumented: with AddressSanitizer's redzones the function
// grows past the window in which the fault site is looked for.
__attribute__((noinline, no_sanitize("address"))) int Recurse(int depth) {
  volatile char frame[512];
  frame[depth % 512] = static_cast<char>(depth);
  if (depth == never) return 0;
  return Recurse(depth + 1) + frame[depth % 512];
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((noinline, no_sanitize("integer-divide-by-zero"))) int Divide(int a, int b) {
  return a / b;
}
#endif

std::string HexOf(uintptr_t value) {
  char text[32];
  snprintf(text, sizeof text, "%08jX", static_cast<uintmax_t>(value));
  return text;
}

template <class F>
const void* CodeOf(F* function) {
  return reinterpret_cast<const void*>(function);
}

TEST(ErrorFromFaultDeathTest, ReadingAddressZeroIsAnAccessViolation) {
  const std::string expected =
      "^EAccessViolation\\|Access violation at address [0-9A-F]{8,} in module "
      "'sphere_errors_test'\\. Read of address 00000000\\|at the fault site\n$";
  EXPECT_EXIT(
      {
        InstallErrorKinds();
        Arm(ShowFaultError, CodeOf(&ReadFrom));
        ReadFrom(reinterpret_cast<const int*>(null_address));
      },
      ::testing::ExitedWithCode(kReported), expected);
}

#if defined(__aarch64__)
// AArch64 tells a write only through the exception syndrome, which qemu-user does not pass
// to handlers; the record test of the fault signals checks which applies.
const std::string kWriteShown = "(Read|Write)";
#else
const std::string kWriteShown = "Write";
#endif

TEST(ErrorFromFaultDeathTest, WritingAWildAddressIsAnAccessViolation) {
  // An inaccessible page: a write anywhere in it faults at an address we know.
  const auto page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* page = mmap(nullptr, page_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  auto* wild = reinterpret_cast<volatile int*>(static_cast<char*>(page) + 0x124);
  const std::string expected =
      "^EAccessViolation\\|Access violation at address [0-9A-F]{8,} in module "
      "'sphere_errors_test'\\. " + kWriteShown + " of address " +
      HexOf(reinterpret_cast<uintptr_t>(wild)) + "\\|at the fault site\n$";
  EXPECT_EXIT(
      {
        InstallErrorKinds();
        Arm(ShowFaultError, CodeOf(&WriteTo));
        WriteTo(wild);
      },
      ::testing::ExitedWithCode(kReported), expected);
  munmap(page, page_size);
}

TEST(ErrorFromFaultDeathTest, StackOverflowIsCaughtOnTheAlternateStack) {
  EXPECT_EXIT(
      {
        InstallErrorKinds();
        Arm(ShowFaultError, CodeOf(&Recurse));
        Recurse(0);
      },
      ::testing::ExitedWithCode(kReported), "^EStackOverflow\\|Stack overflow\\|at the fault site\n$");
}

TEST(ErrorFromFaultDeathTest, IntegerDivisionByZeroIsDivByZero) {
#if defined(__x86_64__) || defined(__i386__)
  volatile int zero = 0;
  EXPECT_EXIT(
      {
        InstallErrorKinds();
        Arm(ShowFaultError, CodeOf(&Divide));
        sink = Divide(1, zero);
      },
      ::testing::ExitedWithCode(kReported), "^EDivByZero\\|Division by zero\\|at the fault site\n$");
#else
  GTEST_SKIP() << "integer division by zero does not trap on this CPU";
#endif
}

// The fpu's trapped overflow takes the same road as a processor fault.
TEST(ErrorFromFaultDeathTest, TrappedFloatingPointOverflowIsEOverflow) {
  EXPECT_EXIT(
      {
        InstallErrorKinds();
        fpu::FloatingPointSetUp();
        const fpu::Extended huge = fpu::MakeExtended(false, 0x7FFE, fpu::kIntegerBit);
        try {
          fpu::RoundToDouble(huge);
        } catch (const fpu::FloatingPointFault& fault) {
          fault_site = nullptr;
          ShowFaultError(FaultRecordOf(fault));
        }
        _exit(3);
      },
      ::testing::ExitedWithCode(kReported), "^EOverflow\\|Floating point overflow\\|elsewhere\n$");
}

Exception* ShowUnitState(const platform::ExceptionRecord&) {
  const fpu::FloatingPointUnit& unit = fpu::ThisThreadUnit();
  WriteText("control word " + HexOf(unit.control_word) + " flags " + HexOf(unit.status_flags) +
            "\n");
  _exit(kReported);
}

TEST(ErrorFromFaultDeathTest, ResetsTheFloatingPointUnitBeforeMakingTheObject) {
  EXPECT_EXIT(
      {
        fpu::ThisThreadUnit().control_word = 0x037F;
        fpu::ThisThreadUnit().status_flags = 0x3F;
        FaultErrorMaker = ShowUnitState;
        (void)ErrorFromFault(FaultRecordOf(fpu::FloatingPointFault{fpu::kOverflowFlag, nullptr}));
      },
      ::testing::ExitedWithCode(kReported), "^control word 00001332 flags 00000000\n$");
}

// Without the machinery a fault ends the run with its own run-time error code.
TEST(ErrorFromFaultDeathTest, WithoutAMakerTheFaultIsARunTimeError) {
  EXPECT_EXIT(
      {
        Arm(ShowFaultError, nullptr);
        ReadFrom(reinterpret_cast<const int*>(null_address));
      },
      ::testing::ExitedWithCode(216), "");
  EXPECT_EXIT(
      {
        Arm(ShowFaultError, nullptr);
        Recurse(0);
      },
      ::testing::ExitedWithCode(202), "");
  EXPECT_EXIT(
      (void)ErrorFromFault(FaultRecordOf(fpu::FloatingPointFault{fpu::kOverflowFlag, nullptr})),
      ::testing::ExitedWithCode(205), "");
}

// The fault path itself faults: the second fault ends the run instead of starting over.
void FaultInTheFaultPath(const platform::ExceptionRecord& record) {
  (void)ErrorFromFault(record);
  ReadFrom(reinterpret_cast<const int*>(null_address));
  _exit(3);
}

TEST(ErrorFromFaultDeathTest, AFaultInsideTheFaultPathEndsTheRun) {
  EXPECT_EXIT(
      {
        InstallErrorKinds();
        Arm(FaultInTheFaultPath, nullptr);
        Recurse(0);
      },
      ::testing::ExitedWithCode(216), "");
}

// A signal sent by another process is no fault: it keeps its default action.
TEST(ErrorFromFaultDeathTest, ASentSignalIsNotTakenForAFault) {
  EXPECT_EXIT(
      {
        InstallErrorKinds();
        Arm(ShowFaultError, nullptr);
        kill(getpid(), SIGSEGV);
        pause();
      },
      ::testing::KilledBySignal(SIGSEGV), "");
}

// Run only as the renamed copy of this program below.
TEST(ErrorFromFaultDeathTest, DISABLED_ReadAddressZeroAndShowTheError) {
  InstallErrorKinds();
  Arm(ShowFaultError, CodeOf(&ReadFrom));
  ReadFrom(reinterpret_cast<const int*>(null_address));
}

// The module's file name is put into the message as text: a program whose name holds
// format directives and a non-ASCII letter is named literally.
TEST(ErrorFromFaultDeathTest, AProgramNamedLikeAFormatIsNamedLiterally) {
  char directory[] = "/tmp/sphere-errors-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string name = "fault%s%n%p%x-\xC5\xBE";  // ends in U+017E
  const std::string path = std::string(directory) + "/" + name;
  {
    std::ifstream program("/proc/self/exe", std::ios::binary);
    std::ofstream copy(path, std::ios::binary);
    copy << program.rdbuf();
  }
  ASSERT_EQ(chmod(path.c_str(), 0700), 0);

  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[0]);
    execl(path.c_str(), path.c_str(), "--gtest_also_run_disabled_tests",
          "--gtest_filter=ErrorFromFaultDeathTest.DISABLED_ReadAddressZeroAndShowTheError",
          static_cast<char*>(nullptr));
    const std::string failure = "cannot start the copy: " + std::string(strerror(errno));
    if (write(STDERR_FILENO, failure.data(), failure.size()) < 0) _exit(126);
    _exit(127);
  }
  close(pipe_ends[1]);
  std::string shown;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  unlink(path.c_str());
  rmdir(directory);

  // A 32-bit program run through an emulator on a 64-bit-only kernel cannot start a copy
  // of itself directly.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && shown.find("Exec format error") != std::string::npos) {
    GTEST_SKIP() << shown;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kReported);
  EXPECT_THAT(shown, ::testing::MatchesRegex(
                         "EAccessViolation\\|Access violation at address [0-9A-F]{8,} in module "
                         "'fault%s%n%p%x-\xC5\xBE'\\. Read of address 00000000\\|at the fault site\n"));
}

TEST(FaultRecordOf, CarriesTheCodeOfTheFlagAndTheOperationsAddress) {
  const struct {
    fpu::ExceptionFlag flag;
    uint32_t code;
  } cases[] = {
      {fpu::kInvalidFlag, 0xC0000090},   {fpu::kDenormalFlag, 0xC000008D}, {fpu::kZeroDivideFlag, 0xC000008E},
      {fpu::kOverflowFlag, 0xC0000091},  {fpu::kUnderflowFlag, 0xC0000093}, {fpu::kInexactFlag, 0xC000008F},
  };
  int here;
  for (const auto& c : cases) {
    const platform::ExceptionRecord record = FaultRecordOf(fpu::FloatingPointFault{c.flag, &here});
    EXPECT_EQ(record.exception_code, c.code) << int{c.flag};
    EXPECT_EQ(record.exception_address, &here);
    EXPECT_EQ(record.parameter_count, 0u);
  }
}

}  // namespace
}  // namespace sphere::errors
