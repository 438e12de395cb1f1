// Which loaded module holds a code address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sphere::errors {

// A loaded module: the program or a shared library.
struct Module {
  std::u16string file_name;  // the file name after the last '/', as the loader gives it
  uintptr_t base;            // the address the module is loaded at
};

// The module that holds address; empty when no module holds it.
std::optional<Module> FindModule(const void* address);

}  // namespace sphere::errors
