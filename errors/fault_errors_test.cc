#include "errors/fault_errors.h"

#include <gtest/gtest.h>

#include "errors/installing.h"
#include "errors/raising.h"
#include "errors/run_state.h"

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <string>

#include "errors/top_level_handler.h"
#include "fpu/arithmetic.h"
#include "fpu/floating_point_unit.h"
#include "platform/coverage_counters.h"
#include "platform/posix/utf8.h"
#include "test_support/child_process.h"
#include "test_support/fault_syndrome.h"
#include "test_support/processor_faults.h"
#include "test_support/renamed_copy.h"
#endif

namespace sphere::errors {
namespace {

// A function of this test program, to stand as a faulting instruction.
[[gnu::noinline]] void SomeCode() { asm volatile(""); }

platform::ExceptionRecord Record(uint32_t code, const void* address) {
  platform::ExceptionRecord record;
  record.exception_code = code;
  record.exception_address = address;
  return record;
}

const void* const kCodeAddress = reinterpret_cast<const void*>(0x00401A2B);

TEST(MakeFaultError, EveryCodeMakesItsKindAndKeepsTheRecord) {
  const struct {
    uint32_t code;
    uint8_t number;
    std::string_view kind;
    std::u16string_view message;
    uint8_t run_error;
  } cases[] = {
      {0xC000008C, 4, "ERangeError", u"Range check error", 201},
      {0xC000008D, 9, "EUnderflow", u"Floating point underflow", 206},
      {0xC000008E, 7, "EZeroDivide", u"Floating point division by zero", 200},
      {0xC000008F, 6, "EInvalidOp", u"Invalid floating point operation", 207},
      {0xC0000090, 6, "EInvalidOp", u"Invalid floating point operation", 207},
      {0xC0000091, 8, "EOverflow", u"Floating point overflow", 205},
      {0xC0000092, 6, "EInvalidOp", u"Invalid floating point operation", 207},
      {0xC0000093, 9, "EUnderflow", u"Floating point underflow", 206},
      {0xC0000094, 3, "EDivByZero", u"Division by zero", 200},
      {0xC0000095, 5, "EIntOverflow", u"Integer overflow", 215},
      {0xC0000096, 12, "EPrivilege", u"Privileged instruction", 218},
      {0xC00000FD, 14, "EStackOverflow", u"Stack overflow", 202},
      {0xC000013A, 13, "EControlC", u"Control-C hit", 217},
      {0xC0000135, 22, "EExternalException", u"External exception C0000135", 255},
      {0xC000001D, 22, "EExternalException", u"External exception C000001D", 255},
      {0x0EEDFADE, 22, "EExternalException", u"External exception EEDFADE", 255},
      {0x00000001, 22, "EExternalException", u"External exception 1", 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    EXPECT_EQ(FaultNumber(c.code), c.number);
    EXPECT_EQ(RunErrorFromFault(c.code), c.run_error);
    platform::ExceptionRecord record = Record(c.code, kCodeAddress);
    record.parameter_count = 2;
    record.parameters[0] = 1;
    record.parameters[1] = 0x1234;
    Exception* error = MakeFaultError(record);
    EXPECT_EQ(error->ClassName(), c.kind);
    EXPECT_EQ(error->MessageText, c.message);
    auto* external = error->As<EExternal>();
    ASSERT_NE(external, nullptr);
    ASSERT_TRUE(external->FaultRecord.has_value());
    EXPECT_EQ(external->FaultRecord->exception_code, c.code);
    EXPECT_EQ(external->FaultRecord->exception_address, kCodeAddress);
    EXPECT_EQ(external->FaultRecord->parameters[1], 0x1234u);
    error->Release();
  }
}

// Each fault row's run-time error code is that of its error number; codes without a row
// give 255 rather than number 22's 0.
TEST(RunErrorFromFault, AgreesWithTheErrorNumbersCodes) {
  for (uint32_t code : {0xC0000005u, 0xC000008Cu, 0xC000008Du, 0xC000008Eu, 0xC000008Fu,
                        0xC0000090u, 0xC0000091u, 0xC0000092u, 0xC0000093u, 0xC0000094u,
                        0xC0000095u, 0xC0000096u, 0xC00000FDu, 0xC000013Au}) {
    EXPECT_EQ(RunErrorFromFault(code), RunErrorCodes[FaultNumber(code)]) << std::hex << code;
  }
  EXPECT_EQ(FaultNumber(0xC0000006), 22);
  EXPECT_EQ(RunErrorFromFault(0xC0000006), 255);
}

std::u16string Hex(uintptr_t value) {
  std::u16string text;
  do {
    text.insert(text.begin(), u"0123456789ABCDEF"[value % 16]);
    value /= 16;
  } while (value != 0);
  while (text.size() < 8) text.insert(text.begin(), u'0');
  return text;
}

// This program's file name as the system gives it.
#if defined(_WIN32)
constexpr std::u16string_view kProgramFile = u"sphere_errors_test.exe";
#else
constexpr std::u16string_view kProgramFile = u"sphere_errors_test";
#endif

TEST(MakeFaultError, AccessViolationNamesAddressesModuleAndAccess) {
  const std::u16string in_module = u" in module '" + std::u16string(kProgramFile) + u"'. ";
  const void* in_program = reinterpret_cast<const void*>(&SomeCode);
  const std::u16string code_text = Hex(reinterpret_cast<uintptr_t>(in_program));
  const struct {
    const void* code_address;
    uintptr_t access;
    uintptr_t data;
    std::u16string message;
  } cases[] = {
      {in_program, 0, 0,
       u"Access violation at address " + code_text +
           in_module + u"Read of address 00000000"},
      {in_program, 1, 0xDEADBEEF,
       u"Access violation at address " + code_text +
           in_module + u"Write of address DEADBEEF"},
      {in_program, 8, 0x10,  // an instruction fetch counts as any non-read
       u"Access violation at address " + code_text +
           in_module + u"Write of address 00000010"},
      // No module holds a code address in the first page.
      {reinterpret_cast<const void*>(0x10), 0, 0x4,
       u"Access violation at address 00000010. Read of address 00000004"},
      {nullptr, 1, static_cast<uintptr_t>(-1),
       u"Access violation at address 00000000. Write of address " +
           Hex(static_cast<uintptr_t>(-1))},
  };
  for (const auto& c : cases) {
    platform::ExceptionRecord record = Record(0xC0000005, c.code_address);
    record.parameter_count = 2;
    record.parameters[0] = c.access;
    record.parameters[1] = c.data;
    Exception* error = MakeFaultError(record);
    EXPECT_EQ(error->ClassName(), "EAccessViolation");
    EXPECT_EQ(error->MessageText, c.message);
    error->Release();
  }
}

#if !defined(_WIN32)

// Faults taken over as error objects. Every case runs in a child process: the first
// fault of a process marks it as being in the fault path for good.

constexpr int kReported = 42;

// Where the faulting instruction lies; the record's code address must lie inside.
test::CodeWindow fault_site{};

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
  const bool at_site = fault_site.Holds(record.exception_address);
  WriteText(std::string(error->ClassName()) + "|" + Utf8(error->MessageText.view()) + "|" +
            (at_site ? "at the fault site" : "elsewhere") + "\n");
  platform::ExitAfterCounters(kReported);
}

// Arms the handlers; the fault is looked for in site (none where it is empty).
void Arm(platform::FaultHandler handler, test::CodeWindow site) {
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

// The word for a write: "Write" where the signal context tells it (which the fault
// syndrome's probe checks on this machine), else "Read".
std::string WriteShown() { return test::WriteFaultsAreToldApart() ? "Write" : "Read"; }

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
    fault_site = {};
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
  platform::ExitAfterCounters(kReported);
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
  std::function<void()> in_child;       // arms the handlers and faults
  std::function<bool(int)> ends;        // tells the child's wait status right
  std::function<std::string()> shown;   // a pattern for standard error
  std::string (*untested)() = nullptr;  // why the fault cannot be raised here: empty where it can
};

// Names the case in test output.
void PrintTo(const DeathCase& c, std::ostream* out) { *out << c.name; }

const std::string kAccessViolationAt =
    "^EAccessViolation\\|Access violation at address [0-9A-F]{8,} in module 'sphere_errors_test'\\. ";

const DeathCase kDeathCases[] = {
    {"ReadingAddressZeroIsAnAccessViolation",
     [] {
       InstallErrorKinds();
       Arm(ShowFaultError, {test::CodeStart(&ReadFrom), 256});
       ReadAddressZero();
     },
     ::testing::ExitedWithCode(kReported),
     [] { return kAccessViolationAt + "Read of address 00000000\\|at the fault site\n$"; }},
    {"WritingAWildAddressIsAnAccessViolation",
     [] {
       InstallErrorKinds();
       Arm(ShowFaultError, {test::CodeStart(&WriteTo), 256});
       WriteTo(WildAddress());
     },
     ::testing::ExitedWithCode(kReported),
     [] {
       return kAccessViolationAt + WriteShown() + " of address " +
              HexOf(test::FaultAddressShown(reinterpret_cast<uintptr_t>(WildAddress()))) +
              "\\|at the fault site\n$";
     }},
    {"StackOverflowIsCaughtOnTheAlternateStack",
     [] {
       InstallErrorKinds();
       Arm(ShowFaultError, {test::CodeStart(&Recurse), 256});
       Recurse(0);
     },
     ::testing::ExitedWithCode(kReported),
     [] { return std::string("^EStackOverflow\\|Stack overflow\\|at the fault site\n$"); }},
    {"IntegerDivisionByZeroIsDivByZero",
     [] {
       volatile int zero = 0;
       InstallErrorKinds();
       Arm(ShowFaultError, test::DivisionFaultSite());
       sink = Divide(1, zero);
     },
     ::testing::ExitedWithCode(kReported),
     [] { return std::string("^EDivByZero\\|Division by zero\\|at the fault site\n$"); },
     test::WhyDivisionByZeroIsUntested},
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
       SetHooks({ErrorHook, ReportHook, ShowUnitState});
       MakeAnOverflowError();
     },
     ::testing::ExitedWithCode(kReported), [] { return std::string("^control word 00001332 flags 00000000\n$"); }},
    // Without the machinery a fault ends the run with its own run-time error code.
    {"WithoutAMakerAnAccessViolationIsRunTimeError216",
     [] {
       Arm(ShowFaultError, {});
       ReadAddressZero();
     },
     ::testing::ExitedWithCode(216), [] { return std::string(); }},
    {"WithoutAMakerAStackOverflowIsRunTimeError202",
     [] {
       Arm(ShowFaultError, {});
       Recurse(0);
     },
     ::testing::ExitedWithCode(202), [] { return std::string(); }},
    {"WithoutAMakerAFloatingPointOverflowIsRunTimeError205", MakeAnOverflowError, ::testing::ExitedWithCode(205),
     [] { return std::string(); }},
    {"AFaultInsideTheFaultPathEndsTheRun",
     [] {
       InstallErrorKinds();
       Arm(FaultInTheFaultPath, {});
       Recurse(0);
     },
     ::testing::ExitedWithCode(216), [] { return std::string(); }},
    // A signal sent by another process is no fault: it keeps its default action.
    {"ASentSignalIsNotTakenForAFault",
     [] {
       InstallErrorKinds();
       Arm(ShowFaultError, {});
       kill(getpid(), SIGSEGV);
       pause();
     },
     ::testing::KilledBySignal(SIGSEGV), [] { return std::string(); }},
};

class ErrorFromFaultDeathTest : public ::testing::TestWithParam<DeathCase> {};

TEST_P(ErrorFromFaultDeathTest, EndsAsExpected) {
  const DeathCase& c = GetParam();
  if (c.untested != nullptr) {
    if (const std::string why = c.untested(); !why.empty()) GTEST_SKIP() << why;
  }
  ASSERT_NE(WildAddress(), nullptr);
  EXPECT_EXIT(c.in_child(), c.ends, c.shown());
}

INSTANTIATE_TEST_SUITE_P(Faults, ErrorFromFaultDeathTest, ::testing::ValuesIn(kDeathCases),
                         [](const ::testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.name); });

// Run only as the renamed copy of this program below.
TEST(ErrorFromFaultCopy, DISABLED_ReadAddressZeroAndShowTheError) {
  InstallErrorKinds();
  Arm(ShowFaultError, {test::CodeStart(&ReadFrom), 256});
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

#endif  // !defined(_WIN32)

}  // namespace
}  // namespace sphere::errors
