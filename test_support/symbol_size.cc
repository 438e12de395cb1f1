#include "test_support/symbol_size.h"

#include <link.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

extern "C" const ElfW(Ehdr) __ehdr_start [[gnu::visibility("hidden")]];

namespace sphere::test {

size_t SymbolSizeAt(const void* address) {
  // Where the program is loaded relative to the addresses its file gives.
  const auto header = reinterpret_cast<uintptr_t>(&__ehdr_start);
  const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(header + __ehdr_start.e_phoff);
  uintptr_t bias = 0;
  for (int i = 0; i < __ehdr_start.e_phnum; ++i) {
    if (segments[i].p_type == PT_LOAD && segments[i].p_offset == 0) bias = header - segments[i].p_vaddr;
  }
  const uintptr_t value = reinterpret_cast<uintptr_t>(address) - bias;

  std::ifstream file("/proc/self/exe", std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ElfW(Ehdr) elf;
  if (image.size() < sizeof elf) return 0;
  std::memcpy(&elf, image.data(), sizeof elf);
  for (int i = 0; i < elf.e_shnum; ++i) {
    ElfW(Shdr) section;
    std::memcpy(&section, image.data() + elf.e_shoff + i * sizeof section, sizeof section);
    if (section.sh_type != SHT_SYMTAB) continue;
    for (size_t at = section.sh_offset; at + sizeof(ElfW(Sym)) <= section.sh_offset + section.sh_size;
         at += sizeof(ElfW(Sym))) {
      ElfW(Sym) symbol;
      std::memcpy(&symbol, image.data() + at, sizeof symbol);
      if (ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_value == value) return symbol.st_size;
    }
  }
  return 0;
}

}  // namespace sphere::test
