// The C++ runtime's default terminate handler, replaced for the program: the run-time
// library's own handler names the exception's type, and the demangler that takes costs
// every start of the static program hundreds of relocations. The top-level handler
// catches every exception, so reaching terminate is a defect of the program itself.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

// Ends the process at once, as the default handler does after its message. Reached only
// through such a defect; and a process that aborts writes no coverage counters.
void __verbose_terminate_handler() { std::abort(); }  // GCOVR_EXCL_LINE

}  // namespace __gnu_cxx
