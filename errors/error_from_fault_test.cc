// Faults taken over as error objects. Every case runs in a child process: the first
// fault of a process marks it as being in the fault path for good.
#include "errors/error_from_fault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "errors/install_error_kinds.h"
#include "fpu/arithmetic.h"
#include "fpu/floating_point_unit.h"
#include "platform/utf8.h"
#include "testing/child_process.h"
#include "testing/fault_syndrome.h"
#include "testing/processor_faults.h"
#include "testing/renamed_copy.h"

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

using test::Divide;
using test::ReadFrom;
using test::Recurse;
using test::WriteTo;

volatile uintptr_t null_address = 0;
volatile int sink;

std::string HexOf(uintptr_t value) {
  char text[32];
  snprintf(text, sizeof text, "%08jX", static_cast<uintmax_t>(value));
  return text;
}

template <class F>
const void* CodeOf(F* function) {
  return reinterpret_cast<const void*>(function);
}

#if defined(__aarch64__)
// AArch64 tells a write only through the exception syndrome, which qemu-user does not pass
// to handlers; the record test of the fault signals checks which applies.
const std::string kWriteShown = "(Read|Write)";
#elif defined(__s390x__)
// The s390x signal context never tells a write.
const std::string kWriteShown = "Read";
#else
const std::string kWriteShown = "Write";
#endif

// An inaccessible page, mapped once: a write anywhere in it faults at an address known
// before the child that makes it starts.
volatile int* WildAddress() {
  static void* const page =
      mmap(nullptr, static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return page == MAP_FAILED ? nullptr : reinterpret_cast<volatile int*>(static_cast<char*>(page) + 0x124);
}

void ReadAddressZero() { ReadFrom(reinterpret_cast<const int*>(null_address)); }

// The fpu's trapped overflow, handed over as the top-level handler does.
void TrapFloatingPointOverflow() {
  fpu::FloatingPointSetUp();
  const fpu::Extended huge = fpu::MakeExtended(false, 0x7FFE, fpu::kIntegerBit);
  try {
    fpu::RoundToDouble(huge);
  } catch (const fpu::FloatingPointFault& fault) {
    fault_site = nullptr;
    ShowFaultError(FaultRecordOf(fault));
  }
  _exit(3);
}

void MakeAnOverflowError() {
  (void)ErrorFromFault(FaultRecordOf(fpu::FloatingPointFault{fpu::kOverflowFlag, nullptr}));
}

Exception* ShowUnitState(const platform::ExceptionRecord&) {
  const fpu::FloatingPointUnit& unit = fpu::ThisThreadUnit();
  WriteText("control word " + HexOf(unit.control_word) + " flags " + HexOf(unit.status_flags) +
            "\n");
  _exit(kReported);
}

// The fault path itself faults: the second fault ends the run instead of starting over.
void FaultInTheFaultPath(const platform::ExceptionRecord& record) {
  (void)ErrorFromFault(record);
  ReadAddressZero();
  _exit(3);
}

// One fault in a child process: how it ends, and what it shows on standard error.
struct DeathCase {
  const char* name;
  std::function<void()> in_child;      // arms the handlers and faults
  std::function<bool(int)> ends;       // tells the child's wait status right
  std::function<std::string()> shown;  // a pattern for standard error
  bool runs_here = true;               // false where the fault cannot be raised
};

// Names the case in test output.
void PrintTo(const DeathCase& c, std::ostream* out) { *out << c.name; }

const std::string kAccessViolationAt =
    "^EAccessViolation\\|Access violation at address [0-9A-F]{8,} in module 'sphere_errors_test'\\. ";

const DeathCase kDeathCases[] = {
    {"ReadingAddressZeroIsAnAccessViolation",
     [] {
       InstallErrorKinds();
       Arm(ShowFaultError, CodeOf(&ReadFrom));
       ReadAddressZero();
     },
     ::testing::ExitedWithCode(kReported),
     [] { return kAccessViolationAt + "Read of address 00000000\\|at the fault site\n$"; }},
    {"WritingAWildAddressIsAnAccessViolation",
     [] {
       InstallErrorKinds();
       Arm(ShowFaultError, CodeOf(&WriteTo));
       WriteTo(WildAddress());
     },
     ::testing::ExitedWithCode(kReported),
     [] {
       return kAccessViolationAt + kWriteShown + " of address " +
              HexOf(test::FaultAddressShown(reinterpret_cast<uintptr_t>(WildAddress()))) +
              "\\|at the fault site\n$";
     }},
    {"StackOverflowIsCaughtOnTheAlternateStack",
     [] {
       InstallErrorKinds();
       Arm(ShowFaultError, CodeOf(&Recurse));
       Recurse(0);
     },
     ::testing::ExitedWithCode(kReported),
     [] { return std::string("^EStackOverflow\\|Stack overflow\\|at the fault site\n$"); }},
#if defined(__x86_64__) || defined(__i386__) || defined(__s390x__)
    {"IntegerDivisionByZeroIsDivByZero",
     [] {
       volatile int zero = 0;
       InstallErrorKinds();
       Arm(ShowFaultError, CodeOf(&Divide));
       sink = Divide(1, zero);
     },
     ::testing::ExitedWithCode(kReported),
     [] { return std::string("^EDivByZero\\|Division by zero\\|at the fault site\n$"); }},
#else
    // Integer division by zero does not trap on this CPU.
    {"IntegerDivisionByZeroIsDivByZero", [] {}, ::testing::ExitedWithCode(kReported),
     [] { return std::string(); }, false},
#endif
    // The fpu's trapped overflow takes the same road as a processor fault.
    {"TrappedFloatingPointOverflowIsEOverflow",
     [] {
       InstallErrorKinds();
       TrapFloatingPointOverflow();
     },
     ::testing::ExitedWithCode(kReported),
     [] { return std::string("^EOverflow\\|Floating point overflow\\|elsewhere\n$"); }},
    {"ResetsTheFloatingPointUnitBeforeMakingTheObject",
     [] {
       fpu::ThisThreadUnit().control_word = 0x037F;
       fpu::ThisThreadUnit().status_flags = 0x3F;
       FaultErrorMaker = ShowUnitState;
       MakeAnOverflowError();
     },
     ::testing::ExitedWithCode(kReported), [] { return std::string("^control word 00001332 flags 00000000\n$"); }},
    // Without the machinery a fault ends the run with its own run-time error code.
    {"WithoutAMakerAnAccessViolationIsRunTimeError216",
     [] {
       Arm(ShowFaultError, nullptr);
       ReadAddressZero();
     },
     ::testing::ExitedWithCode(216), [] { return std::string(); }},
    {"WithoutAMakerAStackOverflowIsRunTimeError202",
     [] {
       Arm(ShowFaultError, nullptr);
       Recurse(0);
     },
     ::testing::ExitedWithCode(202), [] { return std::string(); }},
    {"WithoutAMakerAFloatingPointOverflowIsRunTimeError205", MakeAnOverflowError, ::testing::ExitedWithCode(205),
     [] { return std::string(); }},
    {"AFaultInsideTheFaultPathEndsTheRun",
     [] {
       InstallErrorKinds();
       Arm(FaultInTheFaultPath, nullptr);
       Recurse(0);
     },
     ::testing::ExitedWithCode(216), [] { return std::string(); }},
    // A signal sent by another process is no fault: it keeps its default action.
    {"ASentSignalIsNotTakenForAFault",
     [] {
       InstallErrorKinds();
       Arm(ShowFaultError, nullptr);
       kill(getpid(), SIGSEGV);
       pause();
     },
     ::testing::KilledBySignal(SIGSEGV), [] { return std::string(); }},
};

class ErrorFromFaultDeathTest : public ::testing::TestWithParam<DeathCase> {};

TEST_P(ErrorFromFaultDeathTest, EndsAsExpected) {
  const DeathCase& c = GetParam();
  if (!c.runs_here) GTEST_SKIP() << "the fault cannot be raised on this CPU";
  ASSERT_NE(WildAddress(), nullptr);
  EXPECT_EXIT(c.in_child(), c.ends, c.shown());
}

INSTANTIATE_TEST_SUITE_P(Faults, ErrorFromFaultDeathTest, ::testing::ValuesIn(kDeathCases),
                         [](const ::testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.name); });

// Run only as the renamed copy of this program below.
TEST(ErrorFromFaultCopy, DISABLED_ReadAddressZeroAndShowTheError) {
  InstallErrorKinds();
  Arm(ShowFaultError, CodeOf(&ReadFrom));
  ReadAddressZero();
}

// The module's file name is put into the message as text: a program whose name holds
// format directives and a non-ASCII letter is named literally.
TEST(ErrorFromFaultCopy, AProgramNamedLikeAFormatIsNamedLiterally) {
  const test::RenamedCopy copy("fault%s%n%p%x-\xC5\xBE");  // ends in U+017E
  const test::ChildResult run = copy.RunTest("ErrorFromFaultCopy.DISABLED_ReadAddressZeroAndShowTheError");
  if (test::CannotRunCopies(run)) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.exit_code, kReported) << run.err;
  EXPECT_THAT(run.err, ::testing::MatchesRegex(
                           "EAccessViolation\\|Access violation at address [0-9A-F]{8,} in module "
                           "'fault%s%n%p%x-\xC5\xBE'\\. Read of address 00000000\\|at the fault site\n"));
}

TEST(FaultRecordOf, CarriesTheCodeOfTheFlagAndTheOperationsAddress) {
  int here;
  const struct {
    fpu::ExceptionFlag flag;
    uint32_t code;
  } cases[] = {
      {fpu::kInvalidFlag, 0xC0000090},   {fpu::kDenormalFlag, 0xC000008D}, {fpu::kZeroDivideFlag, 0xC000008E},
      {fpu::kOverflowFlag, 0xC0000091},  {fpu::kUnderflowFlag, 0xC0000093}, {fpu::kInexactFlag, 0xC000008F},
  };
  for (const auto& c : cases) {
    const platform::ExceptionRecord record = FaultRecordOf(fpu::FloatingPointFault{c.flag, &here});
    EXPECT_EQ(record.exception_code, c.code) << int{c.flag};
    EXPECT_EQ(record.exception_address, &here);
    EXPECT_EQ(record.parameter_count, 0u);
  }
}

}  // namespace
}  // namespace sphere::errors
