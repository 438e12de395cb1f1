// The comparison of another target's `sphere` with the native one, as a test: one shard of
// the radius inputs, each fed as a file on standard input to the reference program and to
// the target's, whose standard output, exit code and standard error must be the same
// bytes, except the report's code offset (code layout differs between targets) and, for a
// Windows build, its module name, which must be the build's own.
//
//   radius_comparison --reference PROGRAM --inputs COUNT --shard K --shards N
//                     [--module NAME] [--repeat-silent] -- COMMAND...
//
// COMMAND runs the target's program (through its emulator, or Wine). --module names the
// module the target's reports must name ("sphere.exe"); the reference's must name
// "sphere". --repeat-silent repeats, at most twice, a run that wrote nothing at all where
// the reference wrote something: Wine now and then ends a process so before it runs.
// The shard's figures end the output; the exit status is 1 for any difference, or when
// the inputs did not reach both the normal end and the error report often enough for the
// comparison to mean something.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/child_process.h"
#include "tests/cross/radius_inputs.h"

namespace sphere::cross {
namespace {

using test::ChildResult;

// A comparison of runs that all fail alike proves nothing: at least 1 input in
// kMinNormalShare must end normally, and 1 in kMinReportedShare with a reported error.
constexpr int kMinNormalShare = 5;
constexpr int kMinReportedShare = 10;
// A silent run is repeated at most this often.
constexpr int kSilentRepeats = 2;
// How much of a differing stream the failure shows.
constexpr size_t kShownBytes = 400;

struct Options {
  std::string reference;
  int inputs = 0;
  int shard = -1;
  int shards = 0;
  std::string module;  // empty: the target's reports name "sphere", as the reference's
  bool repeat_silent = false;
  std::vector<std::string> command;
};

// The options, or an empty command when they are not all there.
Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool has_value = i + 1 < argc;
    if (word == "--") {
      options.command.assign(argv + i + 1, argv + argc);
      break;
    }
    if (word == "--repeat-silent") {
      options.repeat_silent = true;
    } else if (word == "--reference" && has_value) {
      options.reference = argv[++i];
    } else if (word == "--module" && has_value) {
      options.module = argv[++i];
    } else if (word == "--inputs" && has_value) {
      options.inputs = std::atoi(argv[++i]);
    } else if (word == "--shard" && has_value) {
      options.shard = std::atoi(argv[++i]);
    } else if (word == "--shards" && has_value) {
      options.shards = std::atoi(argv[++i]);
    } else {
      options.command.clear();
      return options;
    }
  }
  if (options.reference.empty() || options.inputs <= 0 || options.shards <= 0 || options.shard < 0 ||
      options.shard >= options.shards) {
    options.command.clear();
  }
  return options;
}

// Bytes as C escapes, so that a failure shows control bytes and bytes above 127.
std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const unsigned char byte : bytes.substr(0, kShownBytes)) {
    if (byte == '\\' || byte == '"') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    }
  }
  if (bytes.size() > kShownBytes) text += "...";
  return "\"" + text + "\"";
}

// The report's first line, "Exception <kind> in module <name> at <8 hex digits>.", with the
// digits masked and, where the name is the expected one, the name too; a report that names
// another module keeps its name, and so differs.
std::string MaskedReport(const std::string& err, const std::string& module) {
  const size_t line_end = err.find('\n');
  std::string first = err.substr(0, line_end);
  const std::string named = " in module " + module + " at ";
  const size_t at = first.find(named);
  if (at != std::string::npos && first.size() >= at + named.size() + 9) {
    first.replace(at, named.size() + 8, " in module # at ########");
  }
  return line_end == std::string::npos ? first : first + err.substr(line_end);
}

// How a run ended, as one comparable word.
std::string Ending(const ChildResult& run) {
  if (run.timed_out) return "timed out";
  if (run.signal != 0) return "signal " + std::to_string(run.signal);
  return "exit code " + std::to_string(run.exit_code);
}

ChildResult Run(const std::vector<std::string>& command, const std::string& input) {
  test::CommandSetup setup;
  setup.command = command;
  setup.input_bytes = input;
  return test::RunCommand(setup);
}

}  // namespace
}  // namespace sphere::cross

int main(int argc, char** argv) {
  using namespace sphere::cross;
  const Options options = ParseOptions(argc, argv);
  if (options.command.empty()) {
    std::fprintf(stderr,
                 "usage: radius_comparison --reference PROGRAM --inputs COUNT --shard K --shards N"
                 " [--module NAME] [--repeat-silent] -- COMMAND...\n");
    return 2;
  }
  const std::string target_module = options.module.empty() ? "sphere" : options.module;
  const std::vector<std::string> inputs = RadiusInputs(options.inputs);
  int ran = 0, differences = 0, normal = 0, reported = 0, repeated = 0;
  for (size_t i = static_cast<size_t>(options.shard); i < inputs.size(); i += static_cast<size_t>(options.shards)) {
    const std::string& input = inputs[i];
    const ChildResult reference = Run({options.reference}, input);
    ChildResult target = Run(options.command, input);
    for (int repeat = 0; options.repeat_silent && repeat < kSilentRepeats; ++repeat) {
      if (!target.out.empty() || !target.err.empty() || reference.out.empty()) break;
      std::printf("input %zu: the target ended with %s writing nothing; run again\n", i, Ending(target).c_str());
      ++repeated;
      target = Run(options.command, input);
    }
    ++ran;
    if (reference.exit_code == 0) ++normal;
    if (reference.exit_code == 1 && reference.err.starts_with("Exception ")) ++reported;

    struct Stream {
      const char* name;
      std::string expected, got;
    } streams[] = {
        {"standard output", reference.out, target.out},
        {"the end", Ending(reference), Ending(target)},
        {"standard error", MaskedReport(reference.err, "sphere"), MaskedReport(target.err, target_module)},
    };
    bool differs = false;
    for (const Stream& stream : streams) {
      if (stream.expected == stream.got) continue;
      if (!differs && differences == 0) {
        std::printf("first differing input: %zu, %s\n", i, Escaped(input).c_str());
      }
      if (differences == 0) {
        std::printf("  %s: reference %s\n  %*s  target    %s\n", stream.name, Escaped(stream.expected).c_str(),
                    static_cast<int>(std::string_view(stream.name).size()), "", Escaped(stream.got).c_str());
      } else {
        std::printf("input %zu: %s differs\n", i, stream.name);
      }
      differs = true;
    }
    if (differs) ++differences;
  }

  const int expected = (options.inputs - options.shard + options.shards - 1) / options.shards;
  std::printf("comparison: shard %d of %d: %d inputs, %d differences, %d normal ends, %d reported errors,"
              " %d silent runs repeated\n",
              options.shard, options.shards, ran, differences, normal, reported, repeated);
  bool passed = differences == 0;
  if (ran != expected) {
    std::printf("comparison: only %d of the shard's %d inputs ran\n", ran, expected);
    passed = false;
  }
  if (normal * kMinNormalShare < ran) {
    std::printf("comparison: only %d normal ends: the inputs prove too little\n", normal);
    passed = false;
  }
  if (reported * kMinReportedShare < ran) {
    std::printf("comparison: only %d reported errors: the inputs prove too little\n", reported);
    passed = false;
  }
  return passed ? 0 : 1;
}
