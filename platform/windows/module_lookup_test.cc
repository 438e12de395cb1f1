// What the Windows twin does beyond what both promise (platform/module_lookup_test.cc):
// it records the program alone.
#include "platform/module_lookup.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace sphere::platform {
namespace {

// Only the program is recorded: a system DLL's code holds no module.
TEST(WindowsFindModule, ASystemDllsCodeHasNone) {
  EXPECT_FALSE(FindModule(reinterpret_cast<const void*>(&::GetACP)).has_value());
}

}  // namespace
}  // namespace sphere::platform
