// The dialogue on a terminal: a pseudo-terminal stands for the console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"

namespace sphere::e2e {
namespace {

// The program with standard input and output on a raw pseudo-terminal and standard
// error on a pipe.
class TerminalRun {
 public:
  TerminalRun() {
    signal(SIGPIPE, SIG_IGN);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    // The program must hold neither end but its own standard descriptors: a copy of the
    // master in the child would keep the terminal from ever hanging up.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    termios raw;
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);  // bytes pass unchanged in both directions
    tcsetattr(slave, TCSANOW, &raw);
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const std::vector<std::string> command = ProgramCommand(ProgramPath());
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(err[1], 2);
      signal(SIGPIPE, SIG_DFL);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(slave);
    close(err[1]);
    err_ = err[0];
  }

  ~TerminalRun() {
    if (master_ >= 0) close(master_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(err_);
  }

  // Reads from the terminal until `text` has appeared or the time is up; all read so far.
  std::string ReadUntil(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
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

  // Types bytes at the terminal.
  void Type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  // Waits until the program is blocked reading its standard input (read, descriptor 0).
  // A hang-up then fails that read; one that comes before the read would end the input.
  bool WaitUntilReading() {
    const std::string path = "/proc/" + std::to_string(pid_) + "/syscall";
    for (int tries = 0; tries < 500; ++tries) {
      std::string state = ReadFile(path);
      if (state.rfind("0 0x0 ", 0) == 0) return true;
      usleep(10000);
    }
    return false;
  }

  // Hangs the terminal up: a read the program is blocked in fails.
  void HangUp() {
    close(master_);
    master_ = -1;
  }

  // Whether the program is still running after waiting a little.
  bool StillRunningAfter(std::chrono::milliseconds wait) {
    usleep(static_cast<useconds_t>(wait.count() * 1000));
    int status;
    return waitpid(pid_, &status, WNOHANG) == 0;
  }

  // Waits for the end; the exit code, and standard error in `err`.
  int Wait(std::string& err) {
    char chunk[1024];
    ssize_t n;
    while ((n = read(err_, chunk, sizeof chunk)) > 0) err.append(chunk, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int master_ = -1;
  int err_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string screen_;
};

TEST(Terminal, PromptShowsBeforeInputAndTheProgramWaitsForOneMoreLine) {
  TerminalRun run;
  EXPECT_EQ(run.ReadUntil("zadejte r:"), "zadejte r:");
  ASSERT_TRUE(run.StillRunningAfter(std::chrono::milliseconds(200)));
  run.Type("2\r\n");
  const std::string screen = run.ReadUntil("povrch je  50.27\r\n");
  EXPECT_EQ(screen, "zadejte r:polomer:   2.00\r\nobjem je:  33.51\r\npovrch je  50.27\r\n");
  EXPECT_TRUE(run.StillRunningAfter(std::chrono::milliseconds(300)));
  run.Type("\r\n");
  std::string err;
  EXPECT_EQ(run.Wait(err), 0);
  EXPECT_EQ(err, "");
}

// Statement 8 fails when the terminal goes away; its offset differs from that of
// statement 2, and both stay the same from run to run.
std::string FailingOffset(bool at_the_wait) {
  TerminalRun run;
  run.ReadUntil("zadejte r:");
  if (at_the_wait) {
    run.Type("2\n");
    run.ReadUntil("povrch je  50.27\r\n");
    EXPECT_TRUE(run.WaitUntilReading());
    run.HangUp();
  } else {
    run.Type("abc\n");
  }
  std::string err;
  EXPECT_EQ(run.Wait(err), 1);
  const std::string message = at_the_wait ? "I/O error 1117." : "Invalid numeric input.";
  std::string offset;
  EXPECT_TRUE(IsReport(err, "sphere", "EInOutError", message, &offset)) << err;
  return offset;
}

TEST(Terminal, FailedStatementsHaveTheirOwnStableOffsets) {
  const std::string read_radius = FailingOffset(false);
  const std::string wait = FailingOffset(true);
  EXPECT_NE(read_radius, wait);
  EXPECT_EQ(FailingOffset(false), read_radius);
  EXPECT_EQ(FailingOffset(true), wait);
}

}  // namespace
}  // namespace sphere::e2e
