#include "errors/top_level_handler.h"

#include <exception>
#include <new>
#include <optional>

#include "console/stream_output.h"
#include "console/text_stream.h"
#include "errors/end_run.h"
#include "errors/fault_errors.h"
#include "errors/raising.h"
#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"
#include "platform/exception_codes.h"
#include "platform/fault_signals.h"
#include "platform/module_lookup.h"
#include "platform/system_calls.h"

namespace sphere::errors {

ReportHookFunction ReportHook = nullptr;

namespace {

// The run-time error of an error object that reaches the top level with no report hook.
constexpr int32_t kRunErrorUnreported = 217;

// Reports an error object; never returns.
[[noreturn]] void Report(TObject* object, const void* address) {
  if (ReportHook != nullptr) ReportHook(object, address);
  RunError(kRunErrorUnreported, address);
}

// The code address it is called from: where the top-level handler received an error
// that carries no address of its own.
[[gnu::noinline]] const void* ReceivingAddress() { return __builtin_return_address(0); }

// Takes one error over: the floating-point reset, then its object and address.
[[noreturn]] void TakeOverOne(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const RaisedError& raised) {
    fpu::FloatingPointSetUp();
    Report(raised.object, raised.address);
  } catch (const fpu::FloatingPointFault& fault) {
    const platform::ExceptionRecord record = FaultRecordOf(fault);
    Report(ErrorFromFault(record), record.exception_address);
  } catch (const std::bad_alloc&) {
    // The program's allocation functions signal their failures at the failing call
    // themselves; one thrown otherwise has no such call, and is placed where it arrived.
    const void* address = ReceivingAddress();
    fpu::FloatingPointSetUp();
    SignalError(kOutOfMemoryNumber, address);
  } catch (...) {
    // Not the system's own: a fault, with the code Windows gives C++ exceptions.
    platform::ExceptionRecord record;
    record.exception_code = platform::kStatusCppException;
    record.exception_address = ReceivingAddress();
    Report(ErrorFromFault(record), record.exception_address);
  }
}

// Takes errors over until one of them ends the run. An error raised while the previous
// one is reported (a failing flush ahead of the report) replaces it; the second flush
// finds nothing held, so this ends.
[[noreturn]] void TakeOver(std::exception_ptr error) {
  for (;;) {
    try {
      TakeOverOne(error);
    } catch (...) {
      error = std::current_exception();
    }
  }
}

// Processor faults arrive here from the signal handler, on the alternate stack, and
// nothing from here to the exit allocates, locks or throws: the objects are made in
// reserved storage and a raised error is handed on by a call, not thrown. The calls
// left on the path, each async-signal-safe:
// - OnFaultSignal and RecordFromSignal (platform): read the siginfo and ucontext.
// - TakeOverWithoutUnwinding, FloatingPointSetUp, Report.
// - ErrorFromFault: a flag; FloatingPointSetUp (stores into the software unit's state);
//   MakeFaultError: FaultNumber (a table), FindModule (reads the records made by
//   InstallErrorKinds), HexText, LoadMessage and FillPlaceholders (fixed buffers),
//   placement new into ReservedError::kFault, As (reads the object's lineage).
//   A second fault, or no maker: RunError, then EndRun as below.
// - ReportAndEndRun: ShowErrorReport: FormatErrorReport (FindModule, HexText,
//   ClassName, As, FillPlaceholders into its 1024-unit buffer);
//   FlushOutput/DrainBuffer on StdOut's fixed buffer through platform::WriteFile
//   (write(2), poll(2), errno, a thread-local code, SystemErrorFromErrno's table);
//   IoCheck: when the flush failed, SignalError -> RaiseErrorNumber -> PlaceIoError
//   (TakePendingIoError, IoErrorMessages, DecimalText, FillPlaceholders, placement
//   new into ReservedError::kAfterFault) -> RaiseAt -> TakeOverWithoutUnwinding again, whose flush finds
//   nothing held; WideCharToMultiByte (UTF-8 encoding into a fixed buffer),
//   GetStdHandle (fcntl(2)), WriteFile.
// - EndRun: FormatRunErrorLine and WriteRunErrorLine (a fixed line, DrainBuffer,
//   GetStdHandle, WriteFile) when a run-time error is due; the shut-down steps:
//   GiveBackUnreadInput (lseek(2)), CloseStream (FlushOutput as above) and
//   RemoveErrorKinds (Release of the premade objects, whose reserved storage TObject's
//   operator delete keeps, and stores to the hooks); platform::ExitProcess (_exit(2)).
[[noreturn]] void TakeOverFault(const platform::ExceptionRecord& record) {
  take_over_by_call = TakeOverWithoutUnwinding;
  Report(ErrorFromFault(record), record.exception_address);
}

}  // namespace

void TakeOverWithoutUnwinding(TObject* object, const void* address) {
  fpu::FloatingPointSetUp();
  Report(object, address);
}

void RunUnderTopLevelHandler(void (*program)()) {
  // Without the alternate stack a stack overflow could not be reported; everything
  // else still is.
  (void)platform::InstallFaultSignals(TakeOverFault);
  RunUnderTopLevelCatch(program);
}

void RunUnderTopLevelCatch(void (*program)()) {
  try {
    program();
  } catch (...) {
    TakeOver(std::current_exception());
  }
  // A program that returns ends as the normal end does.
  EndRun(0);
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

constexpr size_t kFormatCapacity = 256;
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

  char16_t class_name[64];
  size_t class_length = 0;
  for (char c : object->ClassName()) {
    if (class_length == std::size(class_name)) break;
    class_name[class_length++] = static_cast<char16_t>(c);
  }

  // The format is loaded into a buffer of its own size, as the string table gives it.
  std::u16string_view format = LoadMessage(MessageId::kReportFormat);
  if (format.size() > kFormatCapacity - 1) format = format.substr(0, kFormatCapacity - 1);
  return FillPlaceholders(format, {{class_name, class_length}, file_name, offset_text.view(), message, period});
}

namespace {

template <class Kind>
void Release(Kind*& premade) {
  if (premade == nullptr) return;
  premade->FreeAllowed = true;
  premade->Release();
  premade = nullptr;
}

}  // namespace

void InstallErrorKinds() {
  // Everything a fault needs is made now: the module records, and the premade objects
  // beside the storage reserved for the fault's own objects.
  platform::RecordModules();
  OutOfMemoryError = PlaceError<EOutOfMemory>(ReservedError::kOutOfMemory, LoadMessage(MessageId::kOutOfMemory));
  InvalidPointerError =
      PlaceError<EInvalidPointer>(ReservedError::kInvalidPointer, LoadMessage(MessageId::kInvalidPointer));
  ErrorHook = RaiseErrorNumber;
  ReportHook = ReportAndEndRun;
  fault_error_maker = MakeFaultError;
}

void RemoveErrorKinds() {
  Release(OutOfMemoryError);
  Release(InvalidPointerError);
  ErrorHook = nullptr;
  ReportHook = nullptr;
  fault_error_maker = nullptr;
}

}  // namespace sphere::errors
