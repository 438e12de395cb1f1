#include "errors/top_level_handler.h"

#include <new>
#include <optional>

#include "console/stream_output.h"
#include "console/text_stream.h"
#include "errors/end_run.h"
#include "errors/fault_errors.h"
#include "errors/raising.h"
#include "errors/run_state.h"
#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"
#include "platform/exception_codes.h"
#include "platform/module_lookup.h"
#include "platform/system_calls.h"

namespace sphere::errors {

namespace {

// The run-time error of an error object that reaches the top level with no report hook.
constexpr int32_t kRunErrorUnreported = 217;

// Reports an error object; never returns.
[[noreturn]] void Report(TObject* object, const void* address) {
  if (ReportHook != nullptr) ReportHook(object, address);
  EndWithRunError(kRunErrorUnreported, address);
}

// The code address it is called from: where the top-level handler received an error
// that carries no address of its own.
[[gnu::noinline]] const void* ReceivingAddress() { return __builtin_return_address(0); }

// What the handler caught, copied out of its catch clause, so that the exception is
// gone, and nothing of it held, before anything that may end the run.
struct Caught {
  enum class Kind {
    kRaised,       // the system's own error: object and address
    kFault,        // a fault: record
    kOutOfMemory,  // a std::bad_alloc received at address
  };
  Kind kind;
  TObject* object = nullptr;
  const void* address = nullptr;
  platform::ExceptionRecord record;
};

// Runs body and returns what it threw; nothing when it returns.
template <class Body>
std::optional<Caught> Catching(Body body) {
  try {
    body();
    return std::nullopt;
  } catch (const RaisedError& raised) {
    HoldTakenOver(raised.object);
    return Caught{Caught::Kind::kRaised, raised.object, raised.address, {}};
  } catch (const fpu::FloatingPointFault& fault) {
    return Caught{Caught::Kind::kFault, nullptr, nullptr, FaultRecordOf(fault)};
  } catch (const std::bad_alloc&) {
    // The program's allocation functions signal their failures at the failing call
    // themselves; one thrown otherwise has no such call, and is placed where it arrived.
    return Caught{Caught::Kind::kOutOfMemory, nullptr, ReceivingAddress(), {}};
  } catch (...) {
    // Not the system's own: a fault, with the code Windows gives C++ exceptions.
    platform::ExceptionRecord record;
    record.exception_code = platform::kStatusCppException;
    record.exception_address = ReceivingAddress();
    return Caught{Caught::Kind::kFault, nullptr, nullptr, record};
  }
}

// Takes one caught error over: the floating-point reset, then its object and address.
// Never returns; it may throw the error of a failing flush ahead of the report. Out of
// memory is raised afresh, and so comes back here raised, or is taken over by a call.
[[noreturn]] void TakeOver(const Caught& caught) {
  switch (caught.kind) {
    case Caught::Kind::kRaised:
      fpu::FloatingPointSetUp();
      Report(caught.object, caught.address);
    case Caught::Kind::kFault:
      Report(ErrorFromFault(caught.record), caught.record.exception_address);
    case Caught::Kind::kOutOfMemory:
      SignalError(kOutOfMemoryNumber, caught.address);
  }
  // Every kind is one of the three, and each way ends in a call that never returns.
  __builtin_unreachable();  // GCOVR_EXCL_LINE
}

}  // namespace

void TakeOverWithoutUnwinding(TObject* object, const void* address) {
  fpu::FloatingPointSetUp();
  Report(object, address);
}

void TakeOverFault(const platform::ExceptionRecord& record) {
  Report(ErrorFromFault(record), record.exception_address);
}

void RunUnderTopLevelHandlerWithoutFaultSignals(void (*program)()) {
  std::optional<Caught> caught = Catching(program);
  // A program that returns ends as the normal end does.
  if (!caught) EndRun(0);
  // Errors are taken over until one of them ends the run, outside the catch clauses:
  // what ends the run leaves no exception behind. An error raised while the previous one
  // is reported (a failing flush ahead of the report) replaces it; the second flush finds
  // nothing held, so this ends.
  for (;;) {
    const Caught current = *caught;
    caught = Catching([&current] { TakeOver(current); });
  }
}

void ReportAndEndRun(TObject* object, const void* address) {
  ShowErrorReport(object, address);
  EndRun(1);
}

namespace {

// The most bytes a report converts to: three for each UTF-16 unit.
constexpr int32_t kReportBytesCapacity = 3 * kFilledTextCapacity;

}  // namespace

// Never inlined: the report of its failing flush names the code address of its I/O check.
[[gnu::noinline]] void ShowErrorReport(const TObject* object, const void* address) {
  const ErrorReportText report = FormatErrorReport(object, address);
  console::FlushOutput(console::StdOut);
  IoCheck();
  // Failed writes are not examined: there is nowhere left to report them.
  const int32_t size = platform::WideCharToMultiByte(platform::kCodePageOem, report.view(), nullptr, 0);
  uint32_t written = 0;
  // Converted into a buffer of fixed size, so that a fault's report allocates nothing.
  uint8_t bytes[kReportBytesCapacity];
  if (size > 0 && size <= kReportBytesCapacity) {
    const int32_t converted = platform::WideCharToMultiByte(platform::kCodePageOem, report.view(), bytes, size);
    if (converted > 0) {
      platform::WriteFile(platform::GetStdHandle(platform::kStdErrorHandle), bytes, static_cast<uint32_t>(converted),
                          written);
    }
  }
  platform::WriteFile(platform::GetStdHandle(platform::kStdErrorHandle), console::kLineEnd, sizeof console::kLineEnd,
                      written);
}

namespace {

// Room for a class name in the report.
constexpr size_t kClassNameCapacity = 64;
// Where the program's own image is taken to start when no module holds the address.
constexpr uintptr_t kProgramImageOffset = 0x1000;

}  // namespace

ErrorReportText FormatErrorReport(const TObject* object, const void* address) {
  // Which module holds the address, and where the address lies in it.
  std::optional<platform::Module> module = platform::FindModule(address);
  uintptr_t offset = 0;
  if (module) {
    offset = reinterpret_cast<uintptr_t>(address) - module->base;
  } else {
    module = platform::FindModule(reinterpret_cast<const void*>(&FormatErrorReport));
    if (address != nullptr) offset = reinterpret_cast<uintptr_t>(address) - kProgramImageOffset;
  }
  // At most platform::kModuleNameCapacity units: the records keep no more.
  const std::u16string_view file_name = module ? std::u16string_view(module->file_name) : std::u16string_view();

  // The offset's low 32 bits: as many as the report has room for.
  const NumberText offset_text = HexText(offset & 0xFFFFFFFF, 8);

  const auto* error = object->As<Exception>();
  const std::u16string_view message = error != nullptr ? error->MessageText.view() : u"";
  const std::u16string_view period = !message.empty() && message.back() != u'.' ? u"." : u"";

  // Longer than any class name of the tree, ENoMonitorSupportException's 26 included.
  char16_t class_name[kClassNameCapacity];
  size_t class_length = 0;
  for (char c : object->ClassName()) {
    if (class_length == std::size(class_name)) break;
    class_name[class_length++] = static_cast<char16_t>(c);
  }

  return FillPlaceholders(LoadMessage(MessageId::kReportFormat),
                          {{class_name, class_length}, file_name, offset_text.view(), message, period});
}

}  // namespace sphere::errors
