// Child processes for tests: a command with chosen standard descriptors, or a function
// of the test program run in a forked child, each watched until it ends or times out.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "test_support/call_site.h"

namespace sphere::test {

// How long a child may run before it is killed.
inline constexpr std::chrono::milliseconds kChildTimeout{60'000};

// How a child ended, and what it left on its standard output and error.
struct ChildResult {
  std::string out;         // the bytes on standard output (empty when it was not captured)
  std::string err;         // the bytes on standard error
  int exit_code = -1;      // the exit status, or -1 when the child did not exit normally
  int signal = 0;          // the signal that ended the child, if any
  bool timed_out = false;  // killed because it ran past its time
};

// What a command's standard input is.
enum class InputKind {
  kFile,       // a regular file holding the input bytes
  kPipe,       // a pipe that delivers the input bytes, then ends
  kClosed,     // descriptor 0 not open
  kDirectory,  // a directory opened read-only
};

// What a command's standard output is.
enum class OutputKind {
  kFile,          // a regular file, read back after the run
  kAppend,        // the file at output_path opened for appending (>>); out is what was added
  kPipe,          // a pipe read to its end
  kPipeNoReader,  // a pipe whose read end is closed before the child starts
  kClosed,        // descriptor 1 not open
  kDevFull,       // /dev/full, a character device on which every write fails
};

// A command and its standard descriptors; standard error is always a pipe read to its end.
struct CommandSetup {
  std::vector<std::string> command;  // the arguments, from argv[0] on
  std::string program;               // the file run; command[0] when empty
  InputKind input = InputKind::kFile;
  std::string input_bytes;
  OutputKind output = OutputKind::kFile;
  std::string output_path;  // kFile: where the output file goes (a temporary file when empty); kAppend: the file
  std::chrono::milliseconds timeout = kChildTimeout;
};

// The exit code of a child whose program could not be started; its standard error
// then says why.
inline constexpr int kCannotStart = 127;

// Runs a command once and waits for it, feeding its input and draining its output.
ChildResult RunCommand(const CommandSetup& setup);

// Runs body in a forked child with descriptors 1 and 2 on pipes; the child exits with
// what body returns, unless body ends the process itself.
ChildResult RunInChild(const std::function<int()>& body, std::chrono::milliseconds timeout = kChildTimeout);

// Runs body, which ends the process, in a forked child; expects the exit code, failing
// at the caller's line otherwise, and gives what the child wrote.
ChildResult RunToTheEnd(const std::function<void()>& body, int exit_code, CallSite where = CallSite::Here());

// A function running in a forked child beside the test, which goes on meanwhile. The
// child does only async-signal-safe work and exits with what the function returns.
class ForkedChild {
 public:
  // Starts body in the child.
  explicit ForkedChild(const std::function<int()>& body);
  // Kills and reaps a child not waited for.
  ~ForkedChild();
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  // Waits for the end, at most timeout; out and err stay empty.
  ChildResult Wait(std::chrono::milliseconds timeout = kChildTimeout);

 private:
  pid_t pid_;
};

// A child's standard descriptor left as the parent has it (otherwise: a descriptor to
// put there, or -1 to leave it closed).
inline constexpr int kInherited = -2;

// Starts a child with the given descriptors on 0, 1 and 2 that runs body and exits with
// what it returns; the building block of the runners above.
pid_t StartChild(const std::array<int, 3>& descriptors, const std::function<int()>& body);

// Runs command (program, or command[0] when empty) in place of the calling process; on
// failure writes why to standard error and exits with kCannotStart.
[[noreturn]] void ExecCommand(const std::vector<std::string>& command, const std::string& program = "");

// Waits for child until deadline, then kills it; fills the exit fields of result.
void WaitForChild(pid_t child, std::chrono::steady_clock::time_point deadline, ChildResult& result);

}  // namespace sphere::test
