#include "test_support/terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"

namespace sphere::test {
namespace {

// The system call pid is in: its number, arguments, stack and instruction pointers;
// "running" outside one; empty where the file cannot be read.
std::string SystemCallLine(pid_t pid) { return ReadFile("/proc/" + std::to_string(pid) + "/syscall"); }

// Whether pid is asleep (state S in /proc/PID/stat, after the parenthesised name).
bool Asleep(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t name_end = stat.rfind(") ");
  return name_end != std::string::npos && stat.compare(name_end + 2, 1, "S") == 0;
}

// The number and first argument of a system-call line, with the space after each.
std::string CallAndFirstArgument(const std::string& line) {
  const size_t first = line.find(' ');
  const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
  return second == std::string::npos ? "" : line.substr(0, second + 1);
}

}  // namespace

ReadingCall LearnReadingCall(const std::vector<std::string>& command) {
  if (access("/proc/self/stat", R_OK) != 0) return {"", "no /proc here (a chroot or a sandbox without it)"};
  if (ReadFile("/proc/self/syscall").empty()) return {"", "this kernel shows no /proc/PID/syscall"};
  signal(SIGPIPE, SIG_IGN);
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) throw std::runtime_error("open /dev/null");
  const pid_t pid = StartChild({input[0], null, null}, [&]() -> int { ExecCommand(command); });
  close(input[0]);
  close(null);
  // The copy waits for good; the call it sleeps in, on descriptor 0, unchanged for a
  // fifth of a second, is its read, not a passing call of its start-up.
  std::string line;
  int unchanged = 0;
  for (int tries = 0; tries < 1000 && unchanged < 20; ++tries) {
    usleep(10000);
    const std::string seen = SystemCallLine(pid);
    const bool waiting = Asleep(pid) && CallAndFirstArgument(seen).ends_with(" 0x0 ");
    unchanged = waiting && seen == line ? unchanged + 1 : 0;
    line = seen;
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(input[1]);
  if (unchanged < 20) {
    throw std::runtime_error("a copy of the command left waiting on an empty pipe never sat in a call on "
                             "descriptor 0; last seen: " + line);
  }
  return {CallAndFirstArgument(line), ""};
}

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
      if (n <= 0) break;
      screen_.append(chunk, static_cast<size_t>(n));
    }
  }
  return screen_;
}

void TerminalRun::Type(const std::string& bytes) {
  ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

bool TerminalRun::WaitUntilReading(const ReadingCall& reading) {
  if (reading.line_start.empty()) return false;
  for (int tries = 0; tries < 1000; ++tries) {
    if (SystemCallLine(pid_).starts_with(reading.line_start)) return true;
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
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = read(err_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.err.append(chunk, static_cast<size_t>(n));
  }
  WaitForChild(pid_, deadline, result);
  pid_ = -1;
  result.out = screen_;
  return result;
}

}  // namespace sphere::test
