// What both twins of module lookup promise through module_lookup.h, for the test program
// itself; what one system alone does is tested in its own folder.
#include "platform/module_lookup.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <link.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sphere::platform {
namespace {

// Where the test program is loaded and how many bytes its image spans.
struct Image {
  const char* base;
  uintptr_t size;
};

#if defined(_WIN32)
// Windows names a module with its extension.
constexpr std::u16string_view kProgramFile = u"sphere_platform_test.exe";

// The loader's handle of the program and the image size in its PE header.
Image ProgramImage() {
  const auto* base = reinterpret_cast<const char*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return {base, reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew)->OptionalHeader.SizeOfImage};
}
#else
// The file the test program was started as.
constexpr std::u16string_view kProgramFile = u"sphere_platform_test";

// The loaded segments of the first object the loader reports, the program: from the
// lowest, which holds its ELF header, to the end of the highest.
Image ProgramImage() {
  Image image{nullptr, 0};
  dl_iterate_phdr(
      [](dl_phdr_info* object, size_t, void* data) {
        uintptr_t begin = UINTPTR_MAX;
        uintptr_t end = 0;
        for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = object->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD) continue;
          begin = std::min<uintptr_t>(begin, object->dlpi_addr + segment.p_vaddr);
          end = std::max<uintptr_t>(end, object->dlpi_addr + segment.p_vaddr + segment.p_memsz);
        }
        *static_cast<Image*>(data) = {reinterpret_cast<const char*>(begin), end - begin};
        return 1;
      },
      &image);
  return image;
}
#endif

TEST(FindModule, NamesTheProgramByItsFileAndGivesItsBase) {
  const std::optional<Module> module = FindModule(reinterpret_cast<const void*>(&ProgramImage));
  ASSERT_TRUE(module.has_value());
  EXPECT_EQ(module->file_name, kProgramFile);
  EXPECT_EQ(module->base, reinterpret_cast<uintptr_t>(ProgramImage().base));
}

TEST(FindModule, TheProgramReachesToTheLastByteOfItsImage) {
  const Image image = ProgramImage();
  ASSERT_NE(image.size, 0u);
  const struct {
    const char* where;
    const char* address;
    bool held;
  } cases[] = {
      {"its first byte", image.base, true},
      {"its last byte", image.base + image.size - 1, true},
      {"just past its end", image.base + image.size, false},
      {"just before its base", image.base - 1, false},
  };
  for (const auto& c : cases) {
    const std::optional<Module> module = FindModule(c.address);
    EXPECT_EQ(module.has_value(), c.held) << c.where;
    if (module) {
      EXPECT_EQ(module->base, reinterpret_cast<uintptr_t>(image.base)) << c.where;
    }
  }
}

TEST(FindModule, AnAddressInNoModuleHasNone) {
  int on_the_stack = 0;
  EXPECT_FALSE(FindModule(nullptr).has_value());
  EXPECT_FALSE(FindModule(&on_the_stack).has_value());
}

}  // namespace
}  // namespace sphere::platform
