// Test support: running a piece of the program that ends the process in a child process.
#pragma once

#include <functional>
#include <string>

namespace sphere::errors {

// What a child process left on its standard output and standard error.
struct ChildOutput {
  std::string out;  // descriptor 1
  std::string err;  // descriptor 2
};

// Runs body in a child process (a death test) with descriptors 1 and 2 on pipes, expects
// it to exit with exit_code and returns the bytes it wrote there.
ChildOutput RunToTheEnd(const std::function<void()>& body, int exit_code);

}  // namespace sphere::errors
