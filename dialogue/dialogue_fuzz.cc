// The whole dialogue in-process over scripted system calls. The fuzzer chooses the
// file type, which write, close and seek fail with which code, and the input as
// a series of reads of chosen sizes, some of them failing. Every run ends either with
// exit code 0, the prompt and three well-formed labelled lines, or with exit code 1 and
// at most one report, well-formed as far as it was written, with nothing written after it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "dialogue/program_run_testing.h"
#include "platform/system_calls.h"
#include "test_support/recording_system_calls.h"

namespace {

using sphere::test::RecordingSystemCalls;

constexpr sphere::platform::Handle kOut = 2;    // standard output in the scripted table
constexpr sphere::platform::Handle kError = 3;  // standard error in the scripted table

// Codes the system's calls give, among them those the report has texts for.
constexpr uint32_t kCodes[] = {2, 5, 6, 31, 64, 109, 112, 223, 232, 1117};
constexpr size_t kCodeCount = sizeof kCodes / sizeof kCodes[0];

// A read-length byte that makes the read fail instead, with the code of the next byte.
constexpr uint8_t kReadFailure = 0xFF;

const std::regex& Dialogue() {
  // A value in a field of 7 with 2 decimals, or in exponent notation when it is large.
  static const std::regex dialogue(
      "zadejte r:"
      "polomer: *(-?[0-9]+\\.[0-9]{2}|[ -][0-9]\\.[0-9]E[+-][0-9]{4})\r\n"
      "objem je: *(-?[0-9]+\\.[0-9]{2}|[ -][0-9]\\.[0-9]E[+-][0-9]{4})\r\n"
      "povrch je *(-?[0-9]+\\.[0-9]{2}|[ -][0-9]\\.[0-9]E[+-][0-9]{4})\r\n");
  return dialogue;
}

const std::regex& Report() {
  // The report's body, then its line end as a write of its own.
  static const std::regex report(
      "Exception E[A-Za-z]+ in module [^ \r\n]+ at [0-9A-F]{8}\\.\r\n[^\r\n]+\\.\r\n(\r\n)?");
  return report;
}

bool StartsLikeTheDialogue(const std::string& out) {
  static const std::string prompt = "zadejte r:";
  return out.compare(0, prompt.size(), prompt, 0, std::min(out.size(), prompt.size())) == 0;
}

// Shows what the run left, then ends the fuzzer with the input as the finding.
[[noreturn]] void Fail(const char* what, uint32_t exit_code, const std::string& out, const std::string& err) {
  std::fprintf(stderr, "malformed %s: exit code %u\nstandard output: [%s]\nstandard error: [%s]\n", what,
               exit_code, out.c_str(), err.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 4096) return 0;
  RecordingSystemCalls fake;
  fake.file_type = data[0] & 3;
  if ((data[0] & 4) != 0) {
    fake.seek_error = kCodes[(data[0] >> 3) % kCodeCount];
    fake.seeks_before_error = data[0] >> 6;
  }
  if (data[1] != 0) {
    fake.write_error = kCodes[data[1] % kCodeCount];
    fake.writes_before_error = data[1] >> 4;
  }
  if (data[2] != 0) fake.close_error = kCodes[data[2] % kCodeCount];
  for (size_t at = 3; at < size;) {
    const uint8_t length = data[at++];
    if (length == kReadFailure) {
      fake.AddReadFailure(at < size ? kCodes[data[at++] % kCodeCount] : kCodes[0]);
      continue;
    }
    const size_t take = std::min<size_t>(length, size - at);
    fake.AddInput(std::string(reinterpret_cast<const char*>(data + at), take));
    at += take;
  }

  const uint32_t exit_code = fake.RunToExit(sphere::dialogue::RunDialogueInProcess);
  const std::string& out = fake.written_on[kOut];
  const std::string& err = fake.written_on[kError];
  if (exit_code == 0) {
    if (!err.empty() || !std::regex_match(out, Dialogue())) Fail("a normal end", exit_code, out, err);
    return 0;
  }
  if (exit_code != 1 || !StartsLikeTheDialogue(out)) Fail("an error's end", exit_code, out, err);
  if (!err.empty() && !std::regex_match(err, Report())) Fail("the report", exit_code, out, err);
  // Nothing reaches standard output once the report has begun.
  bool reported = false;
  for (const std::string& call : fake.calls) {
    if (call.rfind("WriteFile(3,", 0) == 0) reported = true;
    if (reported && call.rfind("WriteFile(2,", 0) == 0) Fail("a write after the report", exit_code, out, err);
  }
  return 0;
}
