#include <windows.h>

#include <iterator>
#include <string_view>

#include "platform/module_lookup.h"

namespace sphere::platform {
namespace {

// The program's module as the loader gave it at start-up. The loader's calls take the
// loader lock, so that a fault, which may come while it is held, reads only this record.
struct ProgramRecord {
  std::u16string file_name;  // after the last backslash
  uintptr_t base = 0;
  uintptr_t size = 0;  // the image's size in memory, from its PE header
};

ProgramRecord RecordProgram() {
  ProgramRecord record;
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&RecordProgram), &module)) {
    return record;
  }
  // Room for the longest path Windows has; static, as it runs once.
  static wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(module, path, std::size(path));
  if (length == 0 || length == std::size(path)) return record;
  std::u16string_view name(reinterpret_cast<const char16_t*>(path), length);
  if (const size_t backslash = name.rfind(u'\\'); backslash != std::u16string_view::npos) {
    name.remove_prefix(backslash + 1);
  }
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(module) + dos->e_lfanew);
  record.file_name = name;
  record.base = reinterpret_cast<uintptr_t>(module);
  record.size = nt->OptionalHeader.SizeOfImage;
  return record;
}

// Made before main runs.
const ProgramRecord program = RecordProgram();

}  // namespace

std::optional<Module> FindModule(const void* address) {
  if (program.size == 0 || reinterpret_cast<uintptr_t>(address) - program.base >= program.size) return std::nullopt;
  return Module{program.file_name, program.base};
}

}  // namespace sphere::platform
