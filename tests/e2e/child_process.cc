/*
 * Runs a program once with chosen descriptors 0, 1 and 2 and collects what it wrote and how it
 * ended. RunProgram opens a source for each descriptor according to the setup, keeps the far ends
 * of the pipes for itself, and forks; ExecChild then moves the sources into place and executes the
 * command that ProgramCommand split into words. The parent closes its copies of the child's ends,
 * exchanges bytes in one poll loop until its pipe ends are closed, and only then waits for the
 * exit status. IsReport checks error text against the exact shape of an exception report.
 */
#include "tests/e2e/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace sphere::e2e {
namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  Check(file.good(), "writing a fixture file");
}

// Puts src onto descriptors 0, 1 and 2 of the child (-1: leave that one closed).
[[noreturn]] void ExecChild(const int (&src)[3], const std::vector<std::string>& argv) {
  int high[3];
  // Copies the sources to 20 or above first: a source may itself be numbered 0, 1 or 2, and a
  // direct dup2 could overwrite it before its turn. With {5, 0, 6}, moving 5 to 0 would destroy
  // the source of 1. The high copies close at exec, while dup2 leaves that flag off on its
  // targets.
  for (int i = 0; i < 3; ++i) high[i] = src[i] >= 0 ? fcntl(src[i], F_DUPFD_CLOEXEC, 20) : -1;
  for (int i = 0; i < 3; ++i) {
    if (high[i] >= 0) {
      dup2(high[i], i);
    } else {
      close(i);
    }
  }
  // The program must ignore SIGPIPE by itself; exec keeps an inherited SIG_IGN.
  signal(SIGPIPE, SIG_DFL);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  // Reached only when execv fails; _exit keeps the forked copy from running the parent's exit
  // handlers or flushing its buffers.
  _exit(127);
}

}  // namespace

std::string ProgramPath() { return SPHERE_PROGRAM_PATH; }

std::vector<std::string> ProgramCommand(const std::string& program) {
  std::vector<std::string> command;
  std::string_view launcher = SPHERE_PROGRAM_LAUNCHER;  // words separated by tabs
  while (!launcher.empty()) {
    // Two words joined by a tab give those two and then the program. For the last word tab is
    // npos, so substr takes the rest and the view empties. An empty launcher leaves the program
    // alone.
    const size_t tab = launcher.find('\t');
    command.emplace_back(launcher.substr(0, tab));
    launcher.remove_prefix(tab == std::string_view::npos ? launcher.size() : tab + 1);
  }
  command.push_back(program);
  return command;
}

bool IsReport(const std::string& err, const std::string& module, const std::string& kind,
              const std::string& message, std::string* offset) {
  const std::string head = "Exception " + kind + " in module " + module + " at ";
  const std::string tail = ".\r\n" + message + "\r\n\r\n";
  // Eight characters are left for the offset; testing the length first also makes the positions
  // used below valid.
  if (err.size() != head.size() + 8 + tail.size()) return false;
  if (err.compare(0, head.size(), head) != 0 || err.compare(head.size() + 8, tail.size(), tail) != 0) return false;
  const std::string digits = err.substr(head.size(), 8);
  if (digits.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
  if (offset != nullptr) *offset = digits;
  return true;
}

TempDir::TempDir() {
  char pattern[] = "/tmp/sphere-e2e-XXXXXX";
  Check(mkdtemp(pattern) != nullptr, "mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

RunResult RunProgram(const RunSetup& setup) {
  signal(SIGPIPE, SIG_IGN);  // the child may stop reading its input early
  TempDir dir;
  int src[3] = {-1, -1, -1};
  int feed = -1;     // parent's end of an input pipe
  int out_read = -1;  // parent's end of an output pipe
  const std::string in_path = dir.path() + "/in";
  const std::string out_path = setup.output_path.empty() ? dir.path() + "/out" : setup.output_path;

  switch (setup.input) {
    case InputKind::kFile:
      WriteWholeFile(in_path, setup.input_bytes);
      src[0] = open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
      Check(src[0] >= 0, "open input");
      break;
    case InputKind::kPipe: {
      int p[2];
      Check(pipe2(p, O_CLOEXEC) == 0, "pipe");
      src[0] = p[0];
      feed = p[1];
      break;
    }
    case InputKind::kClosed:
      break;
    case InputKind::kDirectory:
      src[0] = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      Check(src[0] >= 0, "open directory");
      break;
  }
  switch (setup.output) {
    case OutputKind::kFile:
      src[1] = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      Check(src[1] >= 0, "open output");
      break;
    case OutputKind::kPipe:
    case OutputKind::kPipeNoReader: {
      int p[2];
      Check(pipe2(p, O_CLOEXEC) == 0, "pipe");
      src[1] = p[1];
      if (setup.output == OutputKind::kPipe) {
        out_read = p[0];
      } else {
        // With no reader left, the child's writes raise SIGPIPE or fail with EPIPE.
        close(p[0]);
      }
      break;
    }
    case OutputKind::kClosed:
      break;
    case OutputKind::kDevFull:
      src[1] = open("/dev/full", O_WRONLY | O_CLOEXEC);
      Check(src[1] >= 0, "open /dev/full");
      break;
  }
  int err_pipe[2];
  Check(pipe2(err_pipe, O_CLOEXEC) == 0, "pipe");
  src[2] = err_pipe[1];

  std::vector<std::string> argv = setup.trace_prefix;
  for (std::string& word : ProgramCommand(setup.program.empty() ? ProgramPath() : setup.program)) {
    argv.push_back(std::move(word));
  }

  const pid_t pid = fork();
  Check(pid >= 0, "fork");
  if (pid == 0) ExecChild(src, argv);
  // The parent must let go of the child's ends, or its own copy of a write end would keep the
  // output pipes from ever reaching end of file and the loop below from ending.
  for (int fd : src) {
    if (fd >= 0) close(fd);
  }

  // Feed the input and drain both outputs together, so that no side blocks the other.
  RunResult result;
  size_t fed = 0;
  if (feed >= 0 && setup.input_bytes.empty()) {
    close(feed);
    feed = -1;
  }
  int err_read = err_pipe[0];
  while (feed >= 0 || out_read >= 0 || err_read >= 0) {
    pollfd fds[3];
    int n = 0;
    if (feed >= 0) fds[n++] = {feed, POLLOUT, 0};
    if (out_read >= 0) fds[n++] = {out_read, POLLIN, 0};
    if (err_read >= 0) fds[n++] = {err_read, POLLIN, 0};
    if (poll(fds, n, -1) < 0) {
      Check(errno == EINTR, "poll");
      continue;
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == feed) {
        const ssize_t w = write(feed, setup.input_bytes.data() + fed, setup.input_bytes.size() - fed);
        if (w > 0) fed += static_cast<size_t>(w);
        // A failed write, such as EPIPE from a child that stopped reading, ends the feeding
        // without failing the run.
        if (w < 0 || fed == setup.input_bytes.size()) {
          close(feed);
          feed = -1;
        }
      } else {
        char chunk[4096];
        const ssize_t r = read(fds[i].fd, chunk, sizeof chunk);
        std::string& sink = fds[i].fd == out_read ? result.out : result.err;
        if (r > 0) {
          sink.append(chunk, static_cast<size_t>(r));
        } else {
          int& which = fds[i].fd == out_read ? out_read : err_read;
          close(which);
          // -1 takes the descriptor out of the next poll; the loop ends when all three are gone.
          which = -1;
        }
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) Check(errno == EINTR, "waitpid");
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // Read after the child has ended and before dir is destroyed, which removes the default output
  // file.
  if (setup.output == OutputKind::kFile) result.out = ReadFile(out_path);
  return result;
}

}  // namespace sphere::e2e
