// Files for tests: a temporary directory and whole-file reads and writes.
#pragma once

#include <string>

namespace sphere::test {

// A temporary directory removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The directory's path.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Makes path a file holding exactly bytes; throws when it cannot.
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace sphere::test
