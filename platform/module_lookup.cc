#include "platform/module_lookup.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <unistd.h>

#include <string_view>

#include "platform/utf8.h"

namespace sphere::platform {
namespace {

// Whether address lies in a loaded segment of the program itself, which the loader
// lists first.
bool InProgram(const void* address) {
  struct Search {
    uintptr_t address;
    bool found;
  } search{reinterpret_cast<uintptr_t>(address), false};
  dl_iterate_phdr(
      [](dl_phdr_info* object, size_t, void* data) {
        auto& s = *static_cast<Search*>(data);
        for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = object->dlpi_phdr[i];
          const uintptr_t start = object->dlpi_addr + segment.p_vaddr;
          if (segment.p_type == PT_LOAD && s.address - start < segment.p_memsz) s.found = true;
        }
        return 1;  // the program only
      },
      &search);
  return search.found;
}

}  // namespace

std::optional<Module> FindModule(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0) return std::nullopt;
  std::string_view path = info.dli_fname != nullptr ? info.dli_fname : "";
  // For the program the loader gives argv[0], which whoever started it chose; the kernel
  // knows the file.
  char program_path[PATH_MAX];
  if (InProgram(address)) {
    const ssize_t length = readlink("/proc/self/exe", program_path, sizeof program_path);
    if (length > 0 && static_cast<size_t>(length) < sizeof program_path) {
      path = std::string_view(program_path, static_cast<size_t>(length));
    }
  }
  if (path.empty()) return std::nullopt;
  const size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return Module{DecodeUtf8(path), reinterpret_cast<uintptr_t>(info.dli_fbase)};
}

}  // namespace sphere::platform
