/*
 * Starts a command on a raw pseudo-terminal and lets a test converse with it through the master
 * end, while its standard error comes back on a pipe. Terminal output gathers in screen_ only
 * during ReadUntil, so Wait reports just what those calls have read. Wait comes last: it drops the
 * pid that WaitUntilReading, StillRunningAfter and the destructor use.
 */
#include "testing/terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace sphere::test {

TerminalRun::TerminalRun(const std::vector<std::string>& command) {
  signal(SIGPIPE, SIG_IGN);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  // The command must hold neither end but its own standard descriptors: a copy of the
  // master in the child would keep the terminal from ever hanging up.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  termios raw;
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);  // bytes pass unchanged in both directions
  tcsetattr(slave, TCSANOW, &raw);
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = StartChild({slave, slave, err[1]}, [&]() -> int { ExecCommand(command); });
  // With the parent's copies of the slave and of the pipe's write end gone, only the command's
  // side keeps them open, so its end shows up here as a failed or empty read.
  close(slave);
  close(err[1]);
  err_ = err[0];
}

TerminalRun::~TerminalRun() {
  if (master_ >= 0) close(master_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(err_);
}

std::string TerminalRun::ReadUntil(const std::string& text, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (screen_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 50) == 1) {
      char chunk[256];
      const ssize_t n = read(master_, chunk, sizeof chunk);
      // Linux fails this read once nothing holds the slave open; what was read before is still
      // returned.
      if (n <= 0) break;
      screen_.append(chunk, static_cast<size_t>(n));
    }
  }
  return screen_;
}

void TerminalRun::Type(const std::string& bytes) {
  ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

bool TerminalRun::WaitUntilReading() {
  const std::string path = "/proc/" + std::to_string(pid_) + "/syscall";
  // Up to 500 looks 10 ms apart, about five seconds in all.
  for (int tries = 0; tries < 500; ++tries) {
    if (ReadFile(path).rfind("0 0x0 ", 0) == 0) return true;
    usleep(10000);
  }
  return false;
}

void TerminalRun::HangUp() {
  close(master_);
  master_ = -1;
}

bool TerminalRun::StillRunningAfter(std::chrono::milliseconds wait) {
  usleep(static_cast<useconds_t>(wait.count() * 1000));
  int status;
  return waitpid(pid_, &status, WNOHANG) == 0;
}

ChildResult TerminalRun::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  ChildResult result;
  char chunk[1024];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{err_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    // An interrupted poll starts over with the time left recomputed, so signals do not stretch the
    // deadline.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = read(err_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.err.append(chunk, static_cast<size_t>(n));
  }
  WaitForChild(pid_, deadline, result);
  // -1 keeps the destructor from signalling a process number the system may have reused.
  pid_ = -1;
  result.out = screen_;
  return result;
}

}  // namespace sphere::test
