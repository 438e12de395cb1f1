#include "errors/module_lookup.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <unistd.h>

#include <string_view>

namespace sphere::errors {
namespace {

// UTF-8 as the file system usually holds names; a byte that starts no valid sequence
// becomes the lone surrogate U+DC00 + byte, which the report's conversion turns back
// into that byte.
std::u16string DecodeUtf8(std::string_view bytes) {
  std::u16string text;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    int length = 0;
    uint32_t code_point = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
      length = 1, code_point = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code_point = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code_point = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code_point = lead & 0x07, minimum = 0x10000;
    }
    bool valid = length > 0 && i + static_cast<size_t>(length) <= bytes.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto trail = static_cast<uint8_t>(bytes[i + static_cast<size_t>(k)]);
      valid = (trail & 0xC0) == 0x80;
      code_point = (code_point << 6) | (trail & 0x3F);
    }
    valid = valid && code_point >= minimum && code_point <= 0x10FFFF &&
            !(code_point >= 0xD800 && code_point <= 0xDFFF);
    if (!valid) {
      text.push_back(static_cast<char16_t>(0xDC00 + lead));
      ++i;
      continue;
    }
    if (code_point >= 0x10000) {
      code_point -= 0x10000;
      text.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(code_point));
    }
    i += static_cast<size_t>(length);
  }
  return text;
}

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

}  // namespace sphere::errors
