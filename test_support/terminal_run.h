// A command run on a pseudo-terminal, driven as a user at a console would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "test_support/child_process.h"

namespace sphere::test {

// How a process of a command shows, in /proc/PID/syscall, that it is blocked reading its
// standard input: the start of that line, the call's number and first argument ("3 0x0 "
// for a program the kernel runs as i386, "0 0x0 " for x86-64 and for qemu-user on it).
struct ReadingCall {
  std::string line_start;  // empty when it cannot be seen here
  std::string why_unseen;  // then why: no /proc, a kernel without the file, ...
};

// Learns the reading call from a copy of command left waiting on an empty pipe, as this
// system runs it: natively or under an emulator, whatever its system-call numbers.
ReadingCall LearnReadingCall(const std::vector<std::string>& command);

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
  // Waits until the command is blocked reading its standard input, in the call reading
  // names. A hang-up then fails that read; one that comes before the read ends the input.
  bool WaitUntilReading(const ReadingCall& reading);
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
