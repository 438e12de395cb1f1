// The built program as the end-to-end tests run it.
#pragma once

#include <string>
#include <vector>

#include "test_support/child_process.h"

namespace sphere::e2e {

// The path of the built program.
std::string ProgramPath();

// The command line that runs program: the emulator a cross build needs, then program.
std::vector<std::string> ProgramCommand(const std::string& program);

// Runs program (the built one by default) once with the descriptors of setup, whose
// command it fills in; trace_prefix (e.g. strace's command line) runs in front of it.
test::ChildResult RunProgram(test::CommandSetup setup, const std::string& program = ProgramPath(),
                             const std::vector<std::string>& trace_prefix = {});

// Whether err is exactly the report "Exception <kind> in module <module> at <8 upper-case
// hex digits>.", CR LF, message, CR LF, CR LF; the offset digits go to offset.
bool IsReport(const std::string& err, const std::string& module, const std::string& kind,
              const std::string& message, std::string* offset = nullptr);

}  // namespace sphere::e2e
