// What the POSIX twin does beyond what both promise (platform/module_lookup_test.cc): the
// program's name from the file it was started as, whatever argv[0] says, in bytes that
// need be no UTF-8.
#include "platform/module_lookup.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/coverage_counters.h"
#include "platform/system_calls.h"
#include "test_support/child_process.h"
#include "test_support/renamed_copy.h"

namespace sphere::platform {
namespace {

// "<name as the report writes it>\n<UTF-16 units in hex>" for the program's own code, on
// standard error.
void WriteOwnModuleAndEnd() {
  const std::optional<Module> module = FindModule(reinterpret_cast<const void*>(&WriteOwnModuleAndEnd));
  std::string text = "no module\n";
  if (module) {
    const int32_t size = WideCharToMultiByte(kCodePageOem, module->file_name, nullptr, 0);
    text.assign(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(kCodePageOem, module->file_name, reinterpret_cast<uint8_t*>(text.data()),
                                  size);
    text += "\n";
    for (char16_t unit : module->file_name) {
      char hex[6];
      snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(unit));
      text += hex;
    }
  }
  ExitAfterCounters(write(STDERR_FILENO, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
}

// Run only in the copies of this program below.
TEST(FindModuleCopy, DISABLED_WriteOwnModule) { WriteOwnModuleAndEnd(); }

// The program is named by its file, whatever argv[0] its starter chose; a name that is
// no UTF-8 keeps its bytes, carried as U+DC80..U+DCFF.
TEST(PosixFindModule, NamesTheProgramByItsFileAndKeepsItsBytes) {
  const struct {
    std::string file;
    std::string units;
  } copies[] = {
      {"plain-copy", "0070 006C 0061 0069 006E 002D 0063 006F 0070 0079 "},
      {"sph\xc3\xa9re", "0073 0070 0068 00E9 0072 0065 "},
      {"sph\xe9re\xff", "0073 0070 0068 DCE9 0072 0065 DCFF "},
      {"s\xed\xa0\x80" "z", "0073 DCED DCA0 DC80 007A "},  // an encoded surrogate is no UTF-8
  };
  for (const auto& copy : copies) {
    const test::RenamedCopy program(copy.file);
    for (const char* argv0 : {"someone-else", "", "/bin/sp%s"}) {
      const test::ChildResult run = program.RunTest("FindModuleCopy.DISABLED_WriteOwnModule", argv0);
      if (test::CannotRunCopies(run)) GTEST_SKIP() << "a copy of this program cannot be started here";
      EXPECT_EQ(run.exit_code, 0) << "argv[0] \"" << argv0 << "\"";
      EXPECT_EQ(run.err, copy.file + "\n" + copy.units) << "argv[0] \"" << argv0 << "\"";
    }
  }
}

}  // namespace
}  // namespace sphere::platform
