#include "test_support/symbol_size.h"

#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" const ElfW(Ehdr) __ehdr_start [[gnu::visibility("hidden")]];

namespace sphere::test {
namespace {

// A function symbol of the running program: its name and its code where it is loaded (its
// code, not the descriptor an ELFv1 symbol of 64-bit POWER gives).
struct FunctionSymbol {
  std::string name;
  uintptr_t start;
  size_t size;
};

// The program's function symbols; none when its file is stripped.
std::vector<FunctionSymbol> ReadFunctionSymbols() {
  // Where the program is loaded relative to the addresses its file gives.
  const auto header = reinterpret_cast<uintptr_t>(&__ehdr_start);
  const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(header + __ehdr_start.e_phoff);
  uintptr_t bias = 0;
  for (int i = 0; i < __ehdr_start.e_phnum; ++i) {
    if (segments[i].p_type == PT_LOAD && segments[i].p_offset == 0) bias = header - segments[i].p_vaddr;
  }

  std::ifstream file("/proc/self/exe", std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<FunctionSymbol> functions;
  ElfW(Ehdr) elf;
  if (image.size() < sizeof elf) return functions;
  std::memcpy(&elf, image.data(), sizeof elf);
  const auto section_at = [&](size_t i) {
    ElfW(Shdr) section;
    std::memcpy(&section, image.data() + elf.e_shoff + i * sizeof section, sizeof section);
    return section;
  };
#if defined(__powerpc64__) && _CALL_ELF == 1
  // ELFv1: a function's symbol is its descriptor in .opd, whose first word, relocated where
  // the program is loaded, is the code's address; the symbol's size is the code's.
  size_t descriptors = SHN_UNDEF;
  if (elf.e_shstrndx != SHN_UNDEF && elf.e_shstrndx < elf.e_shnum) {
    const ElfW(Shdr) section_names = section_at(elf.e_shstrndx);
    for (int i = 0; i < elf.e_shnum; ++i) {
      if (std::strcmp(image.data() + section_names.sh_offset + section_at(i).sh_name, ".opd") == 0) descriptors = i;
    }
  }
#endif
  for (int i = 0; i < elf.e_shnum; ++i) {
    const ElfW(Shdr) section = section_at(i);
    if (section.sh_type != SHT_SYMTAB) continue;
    const ElfW(Shdr) names = section_at(section.sh_link);
    for (size_t at = section.sh_offset; at + sizeof(ElfW(Sym)) <= section.sh_offset + section.sh_size;
         at += sizeof(ElfW(Sym))) {
      ElfW(Sym) symbol;
      std::memcpy(&symbol, image.data() + at, sizeof symbol);
      if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC) continue;
      auto start = static_cast<uintptr_t>(symbol.st_value + bias);
#if defined(__arm__)
      start &= ~uintptr_t{1};  // the Thumb bit a Thumb function's symbol carries
#elif defined(__powerpc64__) && _CALL_ELF == 1
      if (symbol.st_shndx == descriptors) start = *reinterpret_cast<const uintptr_t*>(start);
#endif
      functions.push_back({std::string(image.data() + names.sh_offset + symbol.st_name), start,
                           static_cast<size_t>(symbol.st_size)});
    }
  }
  return functions;
}

// Read once: the file is large, and a test asks about several addresses.
const std::vector<FunctionSymbol>& FunctionSymbols() {
  static const std::vector<FunctionSymbol> functions = ReadFunctionSymbols();
  return functions;
}

}  // namespace

size_t SymbolSizeAt(const void* code) {
  for (const FunctionSymbol& symbol : FunctionSymbols()) {
    if (symbol.start == reinterpret_cast<uintptr_t>(code)) return symbol.size;
  }
  return 0;
}

bool InCodeAt(const void* address, const void* code) {
  const std::vector<FunctionSymbol>& symbols = FunctionSymbols();
  const auto own = std::find_if(symbols.begin(), symbols.end(), [&](const FunctionSymbol& symbol) {
    return symbol.start == reinterpret_cast<uintptr_t>(code);
  });
  if (own == symbols.end() || !own->name.starts_with("_Z")) return false;
  const std::string& name = own->name;
  // The Itanium C++ ABI names an entity local to _Z<encoding> _ZZ<encoding>E<entity>.
  const std::string local_prefix = "_ZZ" + name.substr(2) + "E";
  const auto at = reinterpret_cast<uintptr_t>(address);
  for (const FunctionSymbol& symbol : symbols) {
    if ((symbol.name == name || symbol.name.starts_with(local_prefix)) && at > symbol.start &&
        at < symbol.start + symbol.size) {
      return true;
    }
  }
  return false;
}

}  // namespace sphere::test
