// The manual page's examples, run as a user would type them: each command in a shell
// whose PATH finds the built program, its standard output and error on one pipe as a
// terminal shows them, and what it printed compared with the lines the page gives.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "test_support/temp_dir.h"
#include "tests/e2e/sphere_program.h"

namespace sphere::e2e {
namespace {

// One command of an example and the lines the page shows after it.
struct Example {
  std::string command;
  std::string output;  // lines ended by LF
};

// A line of the page as it renders: the escapes the examples use undone.
std::string Rendered(std::string_view line) {
  std::string text;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      const char escape = line[++i];
      if (escape == 'e') text += '\\';
      if (escape == '-') text += '-';
      continue;  // \& and the rest render as nothing here
    }
    text += line[i];
  }
  return text;
}

// The examples of the EXAMPLES section, block by block (.nf to .fi).
std::vector<std::vector<Example>> ExampleBlocks(const std::string& page) {
  std::vector<std::vector<Example>> blocks;
  const size_t section = page.find("\n.SH EXAMPLES\n");
  if (section == std::string::npos) return blocks;
  bool in_block = false;
  size_t at = page.find('\n', section + 1) + 1;
  while (at < page.size()) {
    const size_t end = page.find('\n', at);
    const std::string_view line(page.data() + at, (end == std::string::npos ? page.size() : end) - at);
    at = end == std::string::npos ? page.size() : end + 1;
    if (line.starts_with(".SH")) break;
    if (line == ".nf") {
      in_block = true;
      blocks.emplace_back();
    } else if (line == ".fi") {
      in_block = false;
    } else if (in_block && line.starts_with("$ ")) {
      blocks.back().push_back({Rendered(line.substr(2)), ""});
    } else if (in_block && !blocks.back().empty()) {
      blocks.back().back().output += Rendered(line) + "\n";
    }
  }
  return blocks;
}

// The text with CR LF as the terminal shows it, LF, and a report's offset digits, which
// depend on the build, masked.
std::string Comparable(std::string text) {
  for (size_t cr; (cr = text.find("\r\n")) != std::string::npos;) text.erase(cr, 1);
  constexpr std::string_view kAt = " in module sphere at ";
  for (size_t at = text.find(kAt); at != std::string::npos; at = text.find(kAt, at + 1)) {
    const size_t digits = at + kAt.size();
    if (digits + 9 <= text.size() && text[digits + 8] == '.' &&
        text.find_first_not_of("0123456789ABCDEF", digits) == digits + 8) {
      text.replace(digits, 8, "########");
    }
  }
  return text;
}

// Quotes a word for the shell.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted.append("'\\''");
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

TEST(ManualPage, EveryExamplePrintsWhatThePageShows) {
  const std::vector<std::vector<Example>> blocks = ExampleBlocks(test::ReadFile(SPHERE_MANUAL_PATH));
  ASSERT_FALSE(blocks.empty()) << "no examples in " << SPHERE_MANUAL_PATH;
  // A program named sphere on the PATH, as installed.
  const test::TempDir bin;
  std::string start = "#!/bin/sh\nexec";
  for (const std::string& word : ProgramCommand(ProgramPath())) start.append(" ").append(Quoted(word));
  start.append(" \"$@\"\n");
  test::WriteFile(bin.path() + "/sphere", start);
  ASSERT_EQ(chmod((bin.path() + "/sphere").c_str(), 0755), 0);
  for (const std::vector<Example>& block : blocks) {
    EXPECT_FALSE(block.empty()) << "an example without a command";
    const test::TempDir work;  // each block's files, as radii
    for (const Example& example : block) {
      SCOPED_TRACE(example.command);
      test::CommandSetup setup;
      std::string script = "cd \"$0\" && PATH=\"$1:$PATH\" && { ";
      script.append(example.command).append("\n} 2>&1");
      setup.command = {"/bin/sh", "-c", script, work.path(), bin.path()};
      setup.output = test::OutputKind::kPipe;
      const test::ChildResult run = test::RunCommand(setup);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(Comparable(run.out), Comparable(example.output));
    }
  }
}

}  // namespace
}  // namespace sphere::e2e
