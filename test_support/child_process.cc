/*
 * Forks child processes, gives them chosen descriptors 0, 1 and 2, and gathers what they write and
 * how they end. A run makes its pipes or files, forks through StartChild, closes the parent's
 * copies of the child's ends, drains the output with Pump and only then reaps the child with
 * WaitForChild. That order matters: a write end left open in the parent would hide the end of
 * output, and waiting before draining could hang on a full pipe. Pump and WaitForChild share one
 * deadline, so the timeout covers the whole run.
 */
#include "test_support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/coverage_counters.h"
#include "test_support/temp_dir.h"

namespace sphere::test {
namespace {

using Clock = std::chrono::steady_clock;

// The exit code of a child whose body returned though it should have ended the process.
constexpr int kBodyReturned = 250;

// Reads errno, so it must directly follow the call it checks.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// A pipe whose ends are not inherited by programs the child starts.
std::array<int, 2> MakePipe() {
  int ends[2];
  Check(pipe2(ends, O_CLOEXEC) == 0, "pipe");
  return {ends[0], ends[1]};
}

// The bytes of the file at path from offset on.
std::string ReadFileFrom(const std::string& path, off_t offset) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open output");
  std::string bytes;
  char chunk[4096];
  ssize_t n;
  while ((n = pread(fd, chunk, sizeof chunk, offset)) > 0) {
    bytes.append(chunk, static_cast<size_t>(n));
    offset += n;
  }
  close(fd);
  return bytes;
}

// Sets the caller's variable to -1, which marks that stream as done and makes a second call
// harmless.
void CloseAndForget(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Feeds input to feed and reads out_read and err_read to their ends, all together so
// that no side blocks another, until all three are done or the deadline passes.
void Pump(int feed, const std::string& input, int out_read, int err_read, Clock::time_point deadline,
          ChildResult& result) {
  size_t fed = 0;
  if (feed >= 0 && input.empty()) CloseAndForget(feed);
  while (feed >= 0 || out_read >= 0 || err_read >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Running out of time is not recorded here; WaitForChild decides whether the child itself was
    // late.
    if (left.count() <= 0) break;
    pollfd fds[3];
    int n = 0;
    if (feed >= 0) fds[n++] = {feed, POLLOUT, 0};
    if (out_read >= 0) fds[n++] = {out_read, POLLIN, 0};
    if (err_read >= 0) fds[n++] = {err_read, POLLIN, 0};
    // Waits at most a second per round, which keeps the value within an int; with 2500 ms left and
    // nothing happening, the waits are 1000, 1000 and about 500.
    if (poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::min<int64_t>(left.count(), 1000))) < 0) {
      Check(errno == EINTR, "poll");
      continue;
    }
    for (int i = 0; i < n; ++i) {
      // Hang-ups and errors show up here too, though not asked for; the read or write below then
      // meets the end or the error and closes the stream.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == feed) {
        const ssize_t w = write(feed, input.data() + fed, input.size() - fed);
        if (w > 0) fed += static_cast<size_t>(w);
        // A failed write only ends the feeding, not the run, since a child may exit without
        // reading all its input. This needs SIGPIPE ignored, as RunCommand does.
        if (w < 0 || fed == input.size()) CloseAndForget(feed);
      } else {
        char chunk[4096];
        const ssize_t r = read(fds[i].fd, chunk, sizeof chunk);
        const bool is_out = fds[i].fd == out_read;
        if (r > 0) {
          (is_out ? result.out : result.err).append(chunk, static_cast<size_t>(r));
        } else {
          CloseAndForget(is_out ? out_read : err_read);
        }
      }
    }
  }
  CloseAndForget(feed);
  CloseAndForget(out_read);
  CloseAndForget(err_read);
}

}  // namespace

pid_t StartChild(const std::array<int, 3>& descriptors, const std::function<int()>& body) {
  std::fflush(nullptr);  // nothing buffered in the parent may come out of the child too
  const pid_t pid = fork();
  Check(pid >= 0, "fork");
  if (pid != 0) return pid;
  // Out of the way first, so that putting one in place cannot close another.
  int high[3];
  // For example, if descriptors[1] is 0, placing the input on 0 first would destroy the output's
  // descriptor. Copies numbered 20 or above cannot collide with 0 to 2.
  for (int i = 0; i < 3; ++i) high[i] = descriptors[i] >= 0 ? fcntl(descriptors[i], F_DUPFD_CLOEXEC, 20) : -1;
  for (int i = 0; i < 3; ++i) {
    if (descriptors[i] == kInherited) continue;
    if (high[i] >= 0) {
      // The copy dup2 makes lacks the close-on-exec flag, so it survives exec while the originals
      // close.
      dup2(high[i], i);
      close(high[i]);
    } else {
      close(i);
    }
  }
  platform::ExitAfterCounters(body());
}

// Runs in the forked child and never returns after a successful exec. A non-empty program names
// the file to run while command still supplies argv, including argv[0].
void ExecCommand(const std::vector<std::string>& command, const std::string& program) {
  // A started program must ignore SIGPIPE by itself; exec keeps an inherited SIG_IGN.
  signal(SIGPIPE, SIG_DFL);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const std::string& file = program.empty() ? command.at(0) : program;
  execv(file.c_str(), argv.data());
  const std::string why = "cannot start " + file + ": " + std::strerror(errno) + "\n";
  if (write(STDERR_FILENO, why.data(), why.size()) < 0) _exit(kCannotStart);
  // _exit skips exit handlers and stdio buffers inherited from the parent.
  _exit(kCannotStart);
}

void WaitForChild(pid_t child, Clock::time_point deadline, ChildResult& result) {
  int status = 0;
  for (;;) {
    // Polls, because waitpid has no timeout. Checking the child before the clock means one that
    // has already ended is not reported as timed out, even past the deadline.
    const pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited == child) break;
    if (waited < 0) {
      Check(errno == EINTR, "waitpid");
      continue;
    }
    if (Clock::now() >= deadline) {
      result.timed_out = true;
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0) Check(errno == EINTR, "waitpid");
      break;
    }
    usleep(1000);
  }
  // Only one of the two applies; a child killed at the deadline normally shows SIGKILL as its
  // signal.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

ChildResult RunCommand(const CommandSetup& setup) {
  signal(SIGPIPE, SIG_IGN);  // the child may stop reading its input early
  const Clock::time_point deadline = Clock::now() + setup.timeout;
  TempDir dir;
  std::array<int, 3> descriptors = {-1, -1, -1};
  int feed = -1;      // the parent's end of an input pipe
  int out_read = -1;  // the parent's end of an output pipe
  off_t appended_at = 0;  // kAppend: the file's size before the run
  const std::string in_path = dir.path() + "/in";
  const std::string out_path = setup.output_path.empty() ? dir.path() + "/out" : setup.output_path;

  switch (setup.input) {
    case InputKind::kFile:
      WriteFile(in_path, setup.input_bytes);
      descriptors[0] = open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
      Check(descriptors[0] >= 0, "open input");
      break;
    case InputKind::kPipe: {
      const std::array<int, 2> ends = MakePipe();
      descriptors[0] = ends[0];
      feed = ends[1];
      break;
    }
    case InputKind::kClosed:
      break;
    case InputKind::kDirectory:
      // Opening a directory for reading succeeds; it is the child's read that fails, with EISDIR.
      descriptors[0] = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      Check(descriptors[0] >= 0, "open directory");
      break;
  }
  switch (setup.output) {
    case OutputKind::kFile:
      descriptors[1] = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      Check(descriptors[1] >= 0, "open output");
      break;
    case OutputKind::kAppend:
      // Without O_CREAT the file must already exist.
      descriptors[1] = open(out_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      Check(descriptors[1] >= 0, "open output for appending");
      // If the file holds 10 bytes and the child adds 5, the result holds just those 5.
      appended_at = lseek(descriptors[1], 0, SEEK_END);
      Check(appended_at >= 0, "lseek output");
      break;
    case OutputKind::kPipe:
    case OutputKind::kPipeNoReader: {
      const std::array<int, 2> ends = MakePipe();
      descriptors[1] = ends[1];
      if (setup.output == OutputKind::kPipe) {
        out_read = ends[0];
      } else {
        // Closed before the fork, so no reader exists by the child's first write.
        close(ends[0]);
      }
      break;
    }
    case OutputKind::kClosed:
      break;
    case OutputKind::kDevFull:
      // This device opens normally but fails each write with ENOSPC.
      descriptors[1] = open("/dev/full", O_WRONLY | O_CLOEXEC);
      Check(descriptors[1] >= 0, "open /dev/full");
      break;
  }
  const std::array<int, 2> err = MakePipe();
  descriptors[2] = err[1];

  const pid_t pid = StartChild(descriptors, [&]() -> int { ExecCommand(setup.command, setup.program); });
  for (int fd : descriptors) {
    if (fd >= 0) close(fd);
  }
  ChildResult result;
  Pump(feed, setup.input_bytes, out_read, err[0], deadline, result);
  WaitForChild(pid, deadline, result);
  if (setup.output == OutputKind::kFile) result.out = ReadFile(out_path);
  if (setup.output == OutputKind::kAppend) result.out = ReadFileFrom(out_path, appended_at);
  return result;
}

ChildResult RunInChild(const std::function<int()>& body, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  const std::array<int, 2> out = MakePipe();
  const std::array<int, 2> err = MakePipe();
  const pid_t pid = StartChild({kInherited, out[1], err[1]}, body);
  close(out[1]);
  close(err[1]);
  ChildResult result;
  Pump(-1, "", out[0], err[0], deadline, result);
  WaitForChild(pid, deadline, result);
  return result;
}

// The body is expected to end the process itself. If 3 is expected and the body returns, the child
// exits with 250 and the failure says so; the result is still handed back.
ChildResult RunToTheEnd(const std::function<void()>& body, int exit_code, CallSite where) {
  ChildResult result = RunInChild([&] {
    body();
    return kBodyReturned;
  });
  if (result.exit_code != exit_code) {
    ADD_FAILURE_AT(where.file, where.line)
        << "the child ended with exit code " << result.exit_code << ", signal " << result.signal
        << (result.exit_code == kBodyReturned ? " (it returned)" : "") << "; expected exit code " << exit_code
        << "\nstderr: " << result.err;
  }
  return result;
}

ForkedChild::ForkedChild(const std::function<int()>& body)
    : pid_(StartChild({kInherited, kInherited, kInherited}, body)) {}

ForkedChild::~ForkedChild() {
  // Needed before kill: a pid of -1 would signal every process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

ChildResult ForkedChild::Wait(std::chrono::milliseconds timeout) {
  ChildResult result;
  WaitForChild(pid_, Clock::now() + timeout, result);
  // The child is reaped and its pid may be reused, so the destructor must not kill it.
  pid_ = -1;
  return result;
}

}  // namespace sphere::test
