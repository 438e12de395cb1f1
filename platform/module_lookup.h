// Which loaded module holds a code address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sphere::platform {

// A loaded module: the program or a shared library.
struct Module {
  std::u16string file_name;  // after the last '/' (Windows: '\\'); for the program, its file; no UTF-8 bytes as U+DC80..U+DCFF
  uintptr_t base;            // the address the module is loaded at
};

// The module that holds address; empty when no module holds it.
std::optional<Module> FindModule(const void* address);

}  // namespace sphere::platform
