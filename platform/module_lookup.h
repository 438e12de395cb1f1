// Which loaded module holds a code address, from records made at start-up so that a
// fault can ask without allocating or locking.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sphere::platform {

// The longest module file name kept; a longer one is cut.
inline constexpr int32_t kModuleNameCapacity = 260;

// A loaded module: the program or a shared library.
struct Module {
  // After the last '/' (Windows: '\\'); the program's file as it was started; bytes that
  // are no UTF-8 as U+DC80..U+DCFF; held by the records.
  std::u16string_view file_name;
  uintptr_t base;  // the address the module is loaded at
};

// Records the program (the name it was started as, read now, its load address and
// extent) and the shared libraries loaded now. The start-up calls it; the first
// FindModule does otherwise.
void RecordModules();

// The recorded module that holds address; empty when none does. Reads only the records:
// async-signal-safe once RecordModules has run.
std::optional<Module> FindModule(const void* address);

}  // namespace sphere::platform
