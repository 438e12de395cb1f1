// A program copied under another file name, to see how the program names itself.
#pragma once

#include <string>
#include <vector>

#include "test_support/child_process.h"
#include "test_support/temp_dir.h"

namespace sphere::test {

// A copy of original named name, in a temporary directory of its own that goes at
// destruction; by default a copy of the running test program.
class RenamedCopy {
 public:
  explicit RenamedCopy(const std::string& name, const std::string& original = "/proc/self/exe");
  // Where the copy is.
  const std::string& path() const { return path_; }

  // Runs one test of the copied test program (a disabled one too) with argv[0] set to
  // argv0 (the copy's path when empty).
  ChildResult RunTest(const std::string& full_test_name, const std::string& argv0 = "") const;

 private:
  TempDir dir_;
  std::string path_;
};

// Whether the system cannot run a copy directly: a 32-bit program run through an
// emulator on a 64-bit-only kernel. A test of a copy then has nothing to look at.
bool CannotRunCopies(const ChildResult& run);

}  // namespace sphere::test
