#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/module_lookup.h"

namespace sphere::platform {
namespace {

// The program's module as the loader gave it at start-up. The loader's calls take the
// loader lock, so a fault, which may come while it is held, reads only this record.
struct ProgramRecord {
  char16_t name[kModuleNameCapacity] = {};  // after the last backslash
  int32_t name_length = 0;
  uintptr_t base = 0;
  uintptr_t size = 0;  // the image's size in memory, from its PE header
};

// Filled once, by RecordModules; a fault only reads it.
constinit ProgramRecord program;
constinit bool recorded = false;

void Record(ProgramRecord& record) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&Record), &module)) {
    return;
  }
  // Room for the longest path Windows has; static, as it runs once.
  static wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(module, path, std::size(path));
  if (length == 0 || length == std::size(path)) return;
  std::u16string_view name(reinterpret_cast<const char16_t*>(path), length);
  if (const size_t backslash = name.rfind(u'\\'); backslash != std::u16string_view::npos) {
    name.remove_prefix(backslash + 1);
  }
  name = name.substr(0, kModuleNameCapacity);
  std::copy(name.begin(), name.end(), record.name);
  record.name_length = static_cast<int32_t>(name.size());
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(module) + dos->e_lfanew);
  record.base = reinterpret_cast<uintptr_t>(module);
  record.size = nt->OptionalHeader.SizeOfImage;
}

}  // namespace

void RecordModules() {
  if (recorded) return;
  recorded = true;  // first: a fault while recording finds nothing recorded yet
  Record(program);
}

std::optional<Module> FindModule(const void* address) {
  RecordModules();
  if (program.size == 0 || reinterpret_cast<uintptr_t>(address) - program.base >= program.size) return std::nullopt;
  return Module{{program.name, static_cast<size_t>(program.name_length)}, program.base};
}

}  // namespace sphere::platform
