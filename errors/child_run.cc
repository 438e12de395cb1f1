#include "errors/child_run.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace sphere::errors {
namespace {

// Reads fd to its end.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
  return bytes;
}

}  // namespace

ChildOutput RunToTheEnd(const std::function<void()>& body, int exit_code) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "no pipes";
    return {};
  }
  // The child's writes stay in the pipes until it has ended; they are far below a pipe's size.
  EXPECT_EXIT(
      {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        body();
      },
      ::testing::ExitedWithCode(exit_code), "");
  close(out[1]);
  close(err[1]);
  ChildOutput output{ReadAll(out[0]), ReadAll(err[0])};
  close(out[0]);
  close(err[0]);
  return output;
}

}  // namespace sphere::errors
