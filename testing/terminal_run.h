// A command run on a pseudo-terminal, driven as a user at a console would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace sphere::test {

// The command with standard input and output on a raw pseudo-terminal and standard
// error on a pipe; killed at destruction unless waited for.
class TerminalRun {
 public:
  explicit TerminalRun(const std::vector<std::string>& command);
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // Reads from the terminal until text has appeared or the time is up; all read so far.
  std::string ReadUntil(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Types bytes at the terminal.
  void Type(const std::string& bytes);
  // Waits until the command is blocked reading its standard input (read, descriptor 0).
  // A hang-up then fails that read; one that comes before the read would end the input.
  bool WaitUntilReading();
  // Hangs the terminal up: a read the command is blocked in fails.
  void HangUp();
  // Whether the command is still running after waiting a little.
  bool StillRunningAfter(std::chrono::milliseconds wait);
  // Waits for the end: the exit fields and standard error; out is what the terminal showed.
  ChildResult Wait(std::chrono::milliseconds timeout = kChildTimeout);

 private:
  int master_ = -1;
  int err_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
};

}  // namespace sphere::test
