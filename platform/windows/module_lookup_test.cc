// The program's module on Windows, from the record made at start-up.
#include "platform/module_lookup.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

namespace sphere::platform {
namespace {

const auto* const kProgramBase = reinterpret_cast<const char*>(::GetModuleHandleW(nullptr));

uintptr_t ProgramImageSize() {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(kProgramBase);
  return reinterpret_cast<const IMAGE_NT_HEADERS*>(kProgramBase + dos->e_lfanew)->OptionalHeader.SizeOfImage;
}

TEST(WindowsFindModule, NamesTheProgramByItsFileWithItsExtensionAndGivesItsBase) {
  const std::optional<Module> module = FindModule(reinterpret_cast<const void*>(&ProgramImageSize));
  ASSERT_TRUE(module.has_value());
  EXPECT_EQ(module->file_name, u"sphere_platform_test.exe");
  EXPECT_EQ(module->base, reinterpret_cast<uintptr_t>(kProgramBase));
}

TEST(WindowsFindModule, TheProgramReachesToTheLastByteOfItsImage) {
  const uintptr_t size = ProgramImageSize();
  EXPECT_TRUE(FindModule(kProgramBase).has_value());
  EXPECT_TRUE(FindModule(kProgramBase + size - 1).has_value());
  EXPECT_FALSE(FindModule(kProgramBase + size).has_value());
  EXPECT_FALSE(FindModule(kProgramBase - 1).has_value());
}

// Only the program is recorded: the system's DLLs, the stack and the heap hold no module.
TEST(WindowsFindModule, AnAddressOutsideTheProgramHasNone) {
  int on_the_stack = 0;
  EXPECT_FALSE(FindModule(reinterpret_cast<const void*>(&::GetACP)).has_value());
  EXPECT_FALSE(FindModule(&on_the_stack).has_value());
  EXPECT_FALSE(FindModule(nullptr).has_value());
}

}  // namespace
}  // namespace sphere::platform
