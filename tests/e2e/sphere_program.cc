/*
 * Composes the child's argument list in the order trace prefix, launcher words, program, runs it,
 * and checks captured error text against a fixed report layout. The program path and launcher are
 * macros set at compile time.
 */
#include "tests/e2e/sphere_program.h"

#include <string_view>

namespace sphere::e2e {

std::string ProgramPath() { return SPHERE_PROGRAM_PATH; }

std::vector<std::string> ProgramCommand(const std::string& program) {
  std::vector<std::string> command;
  std::string_view launcher = SPHERE_PROGRAM_LAUNCHER;  // words separated by tabs
  while (!launcher.empty()) {
    const size_t tab = launcher.find('\t');
    command.emplace_back(launcher.substr(0, tab));
    // The last word has no tab, and npos + 1 would wrap to 0, remove nothing and loop forever.
    // "a\tb" gives "a", then "b".
    launcher.remove_prefix(tab == std::string_view::npos ? launcher.size() : tab + 1);
  }
  command.push_back(program);
  return command;
}

test::ChildResult RunProgram(test::CommandSetup setup, const std::string& program,
                             const std::vector<std::string>& trace_prefix) {
  setup.command = trace_prefix;
  for (std::string& word : ProgramCommand(program)) setup.command.push_back(std::move(word));
  return test::RunCommand(setup);
}

bool IsReport(const std::string& err, const std::string& module, const std::string& kind,
              const std::string& message, std::string* offset) {
  const std::string head = "Exception " + kind + " in module " + module + " at ";
  const std::string tail = ".\r\n" + message + "\r\n\r\n";
  // Checking the exact length first keeps the positions below in range, since compare throws past
  // the end.
  if (err.size() != head.size() + 8 + tail.size()) return false;
  if (err.compare(0, head.size(), head) != 0 || err.compare(head.size() + 8, tail.size(), tail) != 0) return false;
  const std::string digits = err.substr(head.size(), 8);
  if (digits.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
  // Written only on a full match; otherwise the caller's string stays unchanged.
  if (offset != nullptr) *offset = digits;
  return true;
}

}  // namespace sphere::e2e
