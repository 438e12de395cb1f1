#include "platform/module_lookup.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_calls.h"

extern char** environ;

namespace sphere::platform {
namespace {

// Set in a copy of this program started by the test below: it then writes what it
// finds for its own code to descriptor 3 instead.
constexpr char kChildVariable[] = "SPHERE_MODULE_LOOKUP_CHILD";
constexpr int kChildOutput = 3;

// "<name as the report writes it>\n<UTF-16 units in hex>" for the program's own code.
void WriteOwnModuleAndEnd() {
  const std::optional<Module> module = FindModule(reinterpret_cast<const void*>(&WriteOwnModuleAndEnd));
  std::string text = "no module\n";
  if (module) {
    const int32_t size = WideCharToMultiByte(kCodePageOem, module->file_name, nullptr, 0);
    text.assign(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(kCodePageOem, module->file_name, reinterpret_cast<uint8_t*>(text.data()),
                                  size);
    text += "\n";
    for (char16_t unit : module->file_name) {
      char hex[6];
      snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(unit));
      text += hex;
    }
  }
  _exit(write(kChildOutput, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
}

// What a started copy wrote to descriptor 3; empty when it could not be started.
using CopyOutput = std::optional<std::string>;

// Starts program with argv[0] set to name and returns what it wrote to descriptor 3.
CopyOutput RunCopy(const std::string& program, const std::string& name) {
  int output[2];
  EXPECT_EQ(pipe(output), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], kChildOutput);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);  // the runner's chatter
  const std::string filter = "--gtest_filter=" + std::string(testing::UnitTest::GetInstance()->current_test_suite()->name()) +
                             "." + testing::UnitTest::GetInstance()->current_test_info()->name();
  std::vector<char*> argv = {const_cast<char*>(name.c_str()), const_cast<char*>(filter.c_str()), nullptr};
  std::vector<std::string> variables = {std::string(kChildVariable) + "=1"};
  for (char** variable = environ; *variable != nullptr; ++variable) variables.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  if (spawned != 0) {
    close(output[0]);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[512];
  for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
  close(output[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return std::nullopt;  // the exec failed
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return bytes;
}

// The program is named by its file, whatever argv[0] its starter chose; a name that is
// no UTF-8 keeps its bytes, carried as U+DC80..U+DCFF.
TEST(FindModule, NamesTheProgramByItsFileAndKeepsItsBytes) {
  if (getenv(kChildVariable) != nullptr) WriteOwnModuleAndEnd();

  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("sphere-module-lookup-" + std::to_string(getpid()));
  std::filesystem::create_directory(directory);
  const struct {
    std::string file;
    std::string units;
  } copies[] = {
      {"plain-copy", "0070 006C 0061 0069 006E 002D 0063 006F 0070 0079 "},
      {"sph\xc3\xa9re", "0073 0070 0068 00E9 0072 0065 "},
      {"sph\xe9re\xff", "0073 0070 0068 DCE9 0072 0065 DCFF "},
      {"s\xed\xa0\x80" "z", "0073 DCED DCA0 DC80 007A "},  // an encoded surrogate is no UTF-8
  };
  for (const auto& copy : copies) {
    const std::string program = (directory / copy.file).string();
    std::filesystem::copy_file(std::string(self, static_cast<size_t>(length)), program);
    for (const char* argv0 : {"someone-else", "", "/bin/sp%s"}) {
      const CopyOutput output = RunCopy(program, argv0);
      if (!output) {
        std::filesystem::remove_all(directory);
        // A 32-bit program run through an emulator on a 64-bit-only kernel cannot start
        // a copy of itself directly.
        GTEST_SKIP() << "a copy of this program cannot be started here";
      }
      EXPECT_EQ(*output, copy.file + "\n" + copy.units) << "argv[0] \"" << argv0 << "\"";
    }
  }
  std::filesystem::remove_all(directory);
}

TEST(FindModule, AnAddressInNoModuleHasNone) {
  EXPECT_FALSE(FindModule(nullptr).has_value());
  int on_the_stack = 0;
  EXPECT_FALSE(FindModule(&on_the_stack).has_value());
}

}  // namespace
}  // namespace sphere::platform
