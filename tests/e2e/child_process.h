// Runs the built program as a child process with chosen standard descriptors.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sphere::e2e {

// What the child's standard input is.
enum class InputKind {
  kFile,       // a regular file holding the input bytes
  kPipe,       // a pipe that delivers the input bytes, then ends
  kClosed,     // descriptor 0 not open
  kDirectory,  // a directory opened read-only
};

// What the child's standard output is.
enum class OutputKind {
  kFile,          // a regular file, read back after the run
  kPipe,          // a pipe read to its end
  kPipeNoReader,  // a pipe whose read end is closed before the child starts
  kClosed,        // descriptor 1 not open
  kDevFull,       // /dev/full, a character device on which every write fails
};

// How to run the child.
struct RunSetup {
  InputKind input = InputKind::kFile;
  std::string input_bytes;
  OutputKind output = OutputKind::kFile;
  std::string output_path;              // kFile: where the output file goes; a temporary file by default
  std::string program;                  // the binary to run; the built program by default
  std::vector<std::string> trace_prefix;  // e.g. strace's command line, run in front of the program
};

// What the child left behind.
struct RunResult {
  std::string out;  // the bytes on standard output (empty when it was not readable)
  std::string err;  // the bytes on standard error
  int exit_code = -1;   // the exit status, or -1 when the child did not exit normally
  int signal = 0;       // the signal that ended the child, if any
};

// The path of the built program.
std::string ProgramPath();

// The command line that runs program: the emulator a cross build needs, then program.
std::vector<std::string> ProgramCommand(const std::string& program);

// Runs the program once with the given descriptors and waits for it.
RunResult RunProgram(const RunSetup& setup);

// Whether err is exactly the report "Exception <kind> in module <module> at <8 upper-case
// hex digits>.", CR LF, message, CR LF, CR LF; the offset digits go to offset.
bool IsReport(const std::string& err, const std::string& module, const std::string& kind,
              const std::string& message, std::string* offset = nullptr);

// A temporary directory removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The directory's path.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The whole content of a file.
std::string ReadFile(const std::string& path);

}  // namespace sphere::e2e
