/*
 * The constructor copies a program into a temporary directory and makes it executable; RunTest
 * starts that copy, and CannotRunCopies tells from the result whether the system could execute it.
 */
#include "test_support/renamed_copy.h"

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

namespace sphere::test {

// Copied through streams: under an emulator /proc/self/exe cannot be copied by the
// kernel's file-to-file calls.
RenamedCopy::RenamedCopy(const std::string& name, const std::string& original) : path_(dir_.path() + "/" + name) {
  {
    std::ifstream from(original, std::ios::binary);
    // The inner scope closes the copy before it is run, since Linux refuses to execute a file open
    // for writing.
    std::ofstream to(path_, std::ios::binary);
    to << from.rdbuf();
    if (!from.good() || !to.good()) throw std::runtime_error("copying " + original + " to " + path_);
  }
  if (chmod(path_.c_str(), 0700) != 0) throw std::runtime_error("chmod " + path_);
}

ChildResult RenamedCopy::RunTest(const std::string& full_test_name, const std::string& argv0) const {
  CommandSetup setup;
  setup.command = {argv0.empty() ? path_ : argv0, "--gtest_also_run_disabled_tests",
                   "--gtest_filter=" + full_test_name};
  // The file to execute is set apart from command[0], so argv0 can differ from it.
  setup.program = path_;
  setup.output = OutputKind::kPipe;  // the runner's own lines
  return RunCommand(setup);
}

bool CannotRunCopies(const ChildResult& run) {
  return run.exit_code == kCannotStart && run.err.find("Exec format error") != std::string::npos;
}

}  // namespace sphere::test
