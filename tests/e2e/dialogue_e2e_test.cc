// The dialogue end to end: the built program with its input and output redirected.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "test_support/temp_dir.h"
#include "tests/e2e/sphere_program.h"

namespace sphere::e2e {
namespace {

using test::ChildResult;
using test::CommandSetup;
using test::OutputKind;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

struct DialogueCase {
  const char* name;
  std::string input;
  std::string expected_out;
};

// "zadejte r:" then the three labelled lines, each field right-aligned in 7.
std::string Dialogue(const std::string& radius, const std::string& volume, const std::string& surface) {
  auto field = [](const std::string& text) {
    return std::string(text.size() < 7 ? 7 - text.size() : 0, ' ') + text;
  };
  return "zadejte r:polomer:" + field(radius) + "\r\nobjem je:" + field(volume) +
         "\r\npovrch je" + field(surface) + "\r\n";
}

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DialogueCase& c, std::ostream* out) { *out << c.name; }

class DialogueTest : public testing::TestWithParam<DialogueCase> {};

TEST_P(DialogueTest, WritesTheThreeLinesAndEndsWithZero) {
  CommandSetup setup;
  setup.input_bytes = GetParam().input;
  const ChildResult run = RunProgram(setup);
  EXPECT_EQ(run.out, GetParam().expected_out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Radii, DialogueTest,
    testing::Values(
        DialogueCase{"Two", "2\r\n", Dialogue("2.00", "33.51", "50.27")},
        DialogueCase{"TwoWithoutLineEnd", "2", Dialogue("2.00", "33.51", "50.27")},
        DialogueCase{"EmptyInput", "", Dialogue("0.00", "0.00", "0.00")},
        DialogueCase{"MinusOne", "-1\n", Dialogue("-1.00", "-4.19", "12.57")},
        DialogueCase{"Thousand", "1000\n", Dialogue("1000.00", "4188790204.79", "12566370.61")},
        DialogueCase{"NegativeZero", "-0\n", Dialogue("-0.00", "-0.00", "0.00")},
        DialogueCase{"EmptyLineFirst", "\n7\n", Dialogue("7.00", "1436.76", "615.75")},
        DialogueCase{"BlanksAndSecondNumber", " \t 2.5  9\n", Dialogue("2.50", "65.45", "78.54")},
        // A zero stays zero whatever its exponent; a non-zero radius there overflows.
        DialogueCase{"ZeroWithHugeExponent", "0e5120\n", Dialogue("0.00", "0.00", "0.00")},
        DialogueCase{"NegativeZeroWithHugeExponent", "-0e5120\n", Dialogue("-0.00", "-0.00", "0.00")},
        // The longest token, 64 characters, ended by the line end.
        DialogueCase{"TokenOf64Characters", "2." + std::string(62, '0') + "\n", Dialogue("2.00", "33.51", "50.27")},
        DialogueCase{"TinyRadiusGivesZeroVolume", "1E-110\n", Dialogue("0.00", "0.00", "0.00")}),
    [](const testing::TestParamInfo<DialogueCase>& info) { return std::string(info.param.name); });

// The formulas' last bits, seen through fields that show 18 significant digits: the
// printed volume and surface read back as exactly the doubles the x87 computes with
// the program's constants, in the program's order of evaluation.
#if defined(__i386__) || defined(__x86_64__)
double X87Formula(double r, uint64_t significand, uint16_t exponent, bool volume) {
  long double k;
  unsigned char bytes[10];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(significand >> (8 * i));
  bytes[8] = static_cast<unsigned char>(exponent);
  bytes[9] = static_cast<unsigned char>(exponent >> 8);
  __builtin_memcpy(&k, bytes, 10);
  volatile long double t = static_cast<long double>(r) * r;
  if (volume) t = t * r;
  t = t * k;
  return static_cast<double>(t);
}
#endif

TEST(DialogueDigits, FixedFieldsShowTheFormulasToTheLastBit) {
#if !(defined(__i386__) || defined(__x86_64__))
  GTEST_SKIP() << "needs the x87 unit as the reference";
#else
  for (const char* radius : {"123456789", "987654321.25", "4.5e8", "271828182845.75", "6.02214076e11"}) {
    CommandSetup setup;
    setup.input_bytes = std::string(radius) + "\n";
    const ChildResult run = RunProgram(setup);
    ASSERT_EQ(run.exit_code, 0) << radius;
    const double r = std::strtod(radius, nullptr);
    const std::string lines = run.out.substr(run.out.find("polomer:"));
    const double printed_r = std::strtod(lines.c_str() + 8, nullptr);
    const double printed_v = std::strtod(lines.c_str() + lines.find("objem je:") + 9, nullptr);
    const double printed_s = std::strtod(lines.c_str() + lines.find("povrch je") + 9, nullptr);
    EXPECT_EQ(printed_r, r) << radius;
    EXPECT_EQ(printed_v, X87Formula(r, 0x860A91C16B9B2C24, 0x4001, true)) << radius << "\n" << run.out;
    EXPECT_EQ(printed_s, X87Formula(r, 0xC90FDAA22168C235, 0x4002, false)) << radius << "\n" << run.out;
  }
#endif
}

TEST(DialogueDigits, VolumeFrom2To120OnIsInExponentNotation) {
  CommandSetup setup;
  setup.input_bytes = "1e12\n";
  const ChildResult run = RunProgram(setup);
  EXPECT_NE(run.out.find("polomer:1000000000000.00\r\nobjem je: 4.2E+0036\r\npovrch je"), std::string::npos)
      << run.out;
}

TEST(DialogueOutput, FileReceivesEverythingInOneWriteAtTheEnd) {
  if (system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  const std::string trace = dir.path() + "/trace";
  CommandSetup setup;
  setup.input_bytes = "2\n";
  const ChildResult run =
      RunProgram(setup, ProgramPath(), {"/usr/bin/strace", "-qq", "-e", "trace=write", "-o", trace});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out.size(), 63u);
  const std::string calls = ReadFile(trace);
  size_t writes_to_stdout = 0;
  for (size_t at = calls.find("write(1,"); at != std::string::npos; at = calls.find("write(1,", at + 1)) {
    ++writes_to_stdout;
  }
  EXPECT_EQ(writes_to_stdout, 1u) << calls;
}

// The lines are held until the checked flush after the last statement, whose failure is
// reported like any other failed write.
TEST(DialogueOutput, PipeWithoutReaderIsReportedAtTheFinalFlush) {
  CommandSetup setup;
  setup.input_bytes = "2\n";
  setup.output = OutputKind::kPipeNoReader;
  const ChildResult run = RunProgram(setup);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(IsReport(run.err, "sphere", "EInOutError", "I/O error 232.")) << run.err;
}

// Output files whose size or times need more than 32 bits: the program takes them for
// files like any other, whatever the width of its own offsets and times.
struct LargeFileCase {
  const char* name;
  OutputKind output;                                  // kAppend (>>) or kFile (>)
  std::string (*prepare)(const std::string& path);  // makes the file; why to skip, or empty
};

void PrintTo(const LargeFileCase& c, std::ostream* out) { *out << c.name; }

// A sparse file of 5 GiB: the lines go beyond 4 GiB.
std::string SparseFileOf5GiB(const std::string& path) {
  WriteFile(path, "");
  if (truncate(path.c_str(), off_t{5} << 30) != 0) {
    return std::string("the file system cannot hold a file of 5 GiB: ") + std::strerror(errno);
  }
  return "";
}

// A file last read and written in 2040, after a 32-bit time_t has run out.
std::string FileDatedIn2040(const std::string& path) {
  WriteFile(path, "");
  constexpr time_t k2040 = 2208988800;  // 2040-01-01 00:00:00 UTC
  const timespec times[2] = {{k2040, 0}, {k2040, 0}};
  struct stat kept {};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0 || stat(path.c_str(), &kept) != 0 ||
      kept.st_atim.tv_sec != k2040 || kept.st_mtim.tv_sec != k2040) {
    return "the file system cannot store a time in 2040 (it kept " + std::to_string(kept.st_mtim.tv_sec) + ")";
  }
  return "";
}

class LargeFileTest : public testing::TestWithParam<LargeFileCase> {};

TEST_P(LargeFileTest, ReceivesTheDialogueAndTheProgramEndsWithZero) {
  TempDir dir;
  CommandSetup setup;
  setup.output = GetParam().output;
  setup.output_path = dir.path() + "/out";
  if (const std::string why = GetParam().prepare(setup.output_path); !why.empty()) GTEST_SKIP() << why;
  setup.input_bytes = "2\n";
  const ChildResult run = RunProgram(setup);
  EXPECT_EQ(run.out, Dialogue("2.00", "33.51", "50.27"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    PastThirtyTwoBits, LargeFileTest,
    testing::Values(LargeFileCase{"AppendedToASparseFileOf5GiB", OutputKind::kAppend, SparseFileOf5GiB},
                    // Opening it emptied it and renewed its modification time, not its access time.
                    LargeFileCase{"FileDatedIn2040", OutputKind::kFile, FileDatedIn2040}),
    [](const testing::TestParamInfo<LargeFileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sphere::e2e
