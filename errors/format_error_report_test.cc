#include "errors/format_error_report.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace sphere::errors {
namespace {

// A loaded file as the kernel shows it in /proc/self/maps: its path and the start of
// its first mapping, independent of the loader's own bookkeeping.
struct Image {
  std::string path;
  uintptr_t base = 0;
};

// The image whose mappings hold address; an empty path when none does.
Image ImageHolding(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  std::string path;
  while (path.empty() && std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, name;
    fields >> range >> perms >> offset >> device >> inode >> name;
    const uintptr_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    const uintptr_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
    if (at >= start && at < end && name.starts_with("/")) path = name;
  }
  Image image{path, 0};
  maps.clear();
  maps.seekg(0);
  while (!path.empty() && std::getline(maps, line)) {
    if (line.ends_with(" " + path)) {
      image.base = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
      break;
    }
  }
  return image;
}

std::u16string FromDouble(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

std::u16string FileNameOf(const std::string& path) { return FromDouble(path.substr(path.rfind('/') + 1)); }

std::u16string Hex8(uintptr_t value) {
  char text[9];
  snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value & 0xFFFFFFFF));
  return FromDouble(text);
}

// The report as it must read.
std::u16string Expected(std::u16string_view kind, std::u16string_view module, std::u16string_view offset,
                        std::u16string_view second_line) {
  return u"Exception " + std::u16string(kind) + u" in module " + std::u16string(module) + u" at " +
         std::u16string(offset) + u".\r\n" + std::u16string(second_line) + u"\r\n";
}

std::u16string ProgramFileName() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  EXPECT_GT(length, 0);
  return FileNameOf(std::string(path, length > 0 ? static_cast<size_t>(length) : 0));
}

[[gnu::noinline]] void CodeOfTheProgram() { asm volatile(""); }

const void* const kCode = reinterpret_cast<const void*>(&CodeOfTheProgram);

// The class name, the message and the period rule, at an address of the program.
TEST(FormatErrorReport, LaysOutClassModuleOffsetMessageAndPeriod) {
  const Image program = ImageHolding(kCode);
  ASSERT_FALSE(program.path.empty());
  const std::u16string module = FileNameOf(program.path);
  const std::u16string offset = Hex8(reinterpret_cast<uintptr_t>(kCode) - program.base);

  Exception plain(u"Invalid numeric input");
  Exception ends_with_period(u"Stack overflow.");
  Exception only_a_period(u".");
  Exception empty;
  Exception looks_like_a_format(u"100%s at %p%");
  EInOutError io_error(u"I/O error 232");
  struct : TObject {
  } not_an_exception;  // a TObject, whose destructor only derived classes reach
  const struct {
    const TObject* object;
    std::u16string_view kind;
    std::u16string_view second_line;
  } cases[] = {
      {&plain, u"Exception", u"Invalid numeric input."},
      {&ends_with_period, u"Exception", u"Stack overflow."},
      {&only_a_period, u"Exception", u"."},
      {&empty, u"Exception", u""},
      {&looks_like_a_format, u"Exception", u"100%s at %p%."},
      {&io_error, u"EInOutError", u"I/O error 232."},
      {&not_an_exception, u"TObject", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatErrorReport(c.object, kCode).view(), Expected(c.kind, module, offset, c.second_line));
  }
}

// An address in a shared library names that library, with the offset into it.
TEST(FormatErrorReport, AnAddressInASharedLibraryNamesThatLibrary) {
  void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(libc, nullptr);
  // Looked up in libc itself, so a stub in the program cannot stand in for it.
  const void* code = dlsym(libc, "getpid");
  ASSERT_NE(code, nullptr);
  const Image image = ImageHolding(code);
  ASSERT_FALSE(image.path.empty());
  Exception error(u"Access violation");
  EXPECT_EQ(FormatErrorReport(&error, code).view(),
            Expected(u"Exception", FileNameOf(image.path), Hex8(reinterpret_cast<uintptr_t>(code) - image.base),
                     u"Access violation."));
  dlclose(libc);
}

// An address in no module names the program, at the address less 0x1000; a null one at 0.
TEST(FormatErrorReport, AnAddressInNoModuleNamesTheProgram) {
  const auto page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* page = mmap(nullptr, page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  const void* nowhere = static_cast<const char*>(page) + 0x234;
  Exception error(u"Access violation");
  EXPECT_EQ(FormatErrorReport(&error, nowhere).view(),
            Expected(u"Exception", ProgramFileName(), Hex8(reinterpret_cast<uintptr_t>(nowhere) - 0x1000),
                     u"Access violation."));
  EXPECT_EQ(FormatErrorReport(&error, nullptr).view(),
            Expected(u"Exception", ProgramFileName(), u"00000000", u"Access violation."));
  munmap(page, page_size);
}

// A longer report is cut at 1024 characters, its final CR LF with it.
TEST(FormatErrorReport, ALongMessageIsCutAt1024Characters) {
  Exception error(std::u16string(2000, u'x'));
  const std::u16string full =
      Expected(u"Exception", ProgramFileName(), u"00000000", std::u16string(error.MessageText.view()) + u".");
  const ErrorReportText report = FormatErrorReport(&error, nullptr);
  ASSERT_EQ(report.size(), 1024u);
  EXPECT_EQ(report.view(), std::u16string_view(full).substr(0, 1024));
  EXPECT_EQ(report.view().back(), u'x');
}

}  // namespace
}  // namespace sphere::errors
