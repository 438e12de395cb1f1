#include "platform/module_lookup.h"

#include <link.h>
#include <limits.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "platform/posix/utf8.h"

// The program's own ELF header, placed by the linker at the program's load address in
// every kind of build, static ones included.
extern "C" const ElfW(Ehdr) __ehdr_start [[gnu::visibility("hidden")]];

namespace sphere::platform {
namespace {

// One module as start-up found it.
struct ModuleRecord {
  char16_t name[kModuleNameCapacity] = {};
  int32_t name_length = 0;
  uintptr_t base = 0;   // the ELF header's address
  uintptr_t begin = 0;  // the lowest address of its loaded segments
  uintptr_t end = 0;    // just past the highest
};

// Room for the program and the libraries a run loads; more are left unrecorded.
constexpr int kMaxModules = 32;

struct ModuleRecords {
  ModuleRecord modules[kMaxModules] = {};
  int count = 0;
};

// Fills record with a module's from its program headers, its load bias and its path; in
// place, since a record is mostly its name's room.
void RecordOf(ModuleRecord& record, const ElfW(Phdr)* headers, ElfW(Half) count, uintptr_t bias,
              std::string_view path) {
  record.base = 0;
  record.begin = UINTPTR_MAX;
  record.end = 0;
  for (ElfW(Half) i = 0; i < count; ++i) {
    const ElfW(Phdr)& segment = headers[i];
    if (segment.p_type != PT_LOAD) continue;
    const uintptr_t start = bias + segment.p_vaddr;
    if (segment.p_offset == 0) record.base = start;
    record.begin = std::min(record.begin, start);
    record.end = std::max(record.end, static_cast<uintptr_t>(start + segment.p_memsz));
  }
  if (const size_t slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  record.name_length = static_cast<int32_t>(DecodeUtf8(path, record.name, kModuleNameCapacity));
}

// The kernel's name for the running program's file, into path (PATH_MAX bytes); its
// length, 0 when /proc cannot tell (no /proc, a denied readlink, a longer name).
size_t RunningFile(char* path) {
  const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
  if (length <= 0 || length >= PATH_MAX) return 0;
  std::string_view file(path, static_cast<size_t>(length));
  // A file removed before this start-up read its name: the kernel appends this to the
  // name, unless a file of that very name is the one running.
  constexpr std::string_view kRemoved = " (deleted)";
  path[length] = '\0';
  struct stat running {};
  struct stat named {};
  if (file.ends_with(kRemoved) &&
      (stat(path, &named) != 0 || stat("/proc/self/exe", &running) != 0 || named.st_dev != running.st_dev ||
       named.st_ino != running.st_ino)) {
    file.remove_suffix(kRemoved.size());
  }
  return file.size();
}

// Whether path names a program started from a descriptor: "/dev/fd/" and the
// descriptor's number, as the kernel gives it for execveat with an empty path, or
// "/proc/self/fd/" and the number, as the C library's fexecve gives it where execveat
// is missing.
bool IsDescriptorPath(std::string_view path) {
  for (const std::string_view descriptors : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
    if (path.starts_with(descriptors)) {
      return path.find_first_not_of("0123456789", descriptors.size()) == std::string_view::npos;
    }
  }
  return false;
}

// Fills record with the program's: its headers through its own ELF header, its file as
// it was started, the path given to execve, which the kernel keeps in the auxiliary
// vector and which needs no /proc (the loader would give argv[0], which whoever started
// it chose). A start from a descriptor has no such path: there the kernel's name of
// the file, where /proc gives it.
void RecordProgram(ModuleRecord& record) {
  const auto header = reinterpret_cast<uintptr_t>(&__ehdr_start);
  const auto* headers = reinterpret_cast<const ElfW(Phdr)*>(header + __ehdr_start.e_phoff);
  uintptr_t bias = 0;
  for (ElfW(Half) i = 0; i < __ehdr_start.e_phnum; ++i) {
    if (headers[i].p_type == PT_LOAD && headers[i].p_offset == 0) bias = header - headers[i].p_vaddr;
  }
  // Linux gives every program AT_EXECFN, never empty: the empty stand-in is for a kernel
  // that gave none.
  const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  std::string_view file = started != nullptr ? started : "";
  char path[PATH_MAX];
  if (file.empty() || IsDescriptorPath(file)) {
    if (const size_t length = RunningFile(path); length != 0) file = {path, length};
  }
  RecordOf(record, headers, __ehdr_start.e_phnum, bias, file);
}

// Whether the program names a program interpreter: without one, as a static program, it
// has no shared libraries to record.
bool HasInterpreter() {
  const auto* headers = reinterpret_cast<const ElfW(Phdr)*>(reinterpret_cast<uintptr_t>(&__ehdr_start) +
                                                            __ehdr_start.e_phoff);
  return std::any_of(headers, headers + __ehdr_start.e_phnum,
                     [](const ElfW(Phdr)& segment) { return segment.p_type == PT_INTERP; });
}

// Filled once, by RecordModules; a fault only reads them.
constinit ModuleRecords records;
constinit bool recorded = false;

void Record() {
  recorded = true;  // first: a fault while recording finds what is recorded so far
  RecordProgram(records.modules[0]);
  records.count = 1;
  if (!HasInterpreter()) return;
  dl_iterate_phdr(
      [](dl_phdr_info* object, size_t, void*) {
        if (records.count == kMaxModules) return 1;  // more libraries than any run of ours loads
        // Made in the next free record, which counts once the module is taken.
        ModuleRecord& module = records.modules[records.count];
        // The C library names every object, the program with an empty name; no null comes.
        RecordOf(module, object->dlpi_phdr, object->dlpi_phnum, object->dlpi_addr,
                 object->dlpi_name != nullptr ? object->dlpi_name : "");
        // A module without a name cannot be reported: so goes the program's entry, recorded
        // already. Started through the loader by name it has one, and its second record is
        // never reached: the lookup finds the first.
        if (module.name_length == 0) return 0;
        ++records.count;
        return 0;
      },
      nullptr);
}

}  // namespace

void RecordModules() {
  if (!recorded) Record();
}

std::optional<Module> FindModule(const void* address) {
  RecordModules();
  const auto at = reinterpret_cast<uintptr_t>(address);
  for (int i = 0; i < records.count; ++i) {
    const ModuleRecord& module = records.modules[i];
    if (at >= module.begin && at < module.end) {
      return Module{{module.name, static_cast<size_t>(module.name_length)}, module.base};
    }
  }
  return std::nullopt;
}

}  // namespace sphere::platform
