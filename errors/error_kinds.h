// The kinds of error as one class tree, and the reserved storage in which the objects
// that must exist without allocating are made.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "errors/message_texts.h"
#include "platform/fault_signals.h"

namespace sphere::errors {

// A class name as a template argument.
template <size_t N>
struct ClassNameText {
  // From the string literal.
  constexpr ClassNameText(const char (&name)[N]) { std::copy_n(name, N, text); }
  // The name without its terminating zero.
  constexpr std::string_view view() const { return {text, N - 1}; }
  char text[N];
};

// The root of every class. Error objects live on the heap or in reserved storage
// (ReservedStorage, below) and go through Release. The classes have no virtual functions:
// each object records its own class and every ancestor's, so that a position-independent
// program has no tables of them to relocate at start.
class TObject {
 public:
  // The most steps any class lies below TObject.
  static constexpr size_t kMaxDepth = 4;
  // TObject's own place in the tree: the root.
  static constexpr size_t kDepth = 0;
  // TObject's class name.
  static constexpr std::string_view kName = "TObject";

  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  // Heap storage, paired with the operator delete below.
  static void* operator new(size_t size);
  // Frees heap storage only: an object in reserved storage keeps its storage.
  static void operator delete(void* object);
  // The class name as declared; the report shows it.
  std::string_view ClassName() const { return lineage_[depth_]; }
  // The object as a Kind, or null when its class is neither Kind nor derived from it.
  template <class Kind>
  Kind* As() {
    return IsA<Kind>() ? static_cast<Kind*>(this) : nullptr;
  }
  // The object as a Kind, or null when its class is neither Kind nor derived from it.
  template <class Kind>
  const Kind* As() const {
    return IsA<Kind>() ? static_cast<const Kind*>(this) : nullptr;
  }
  // Ends the object; an EHeapException stays until its FreeAllowed is set.
  void Release();

 protected:
  // Every kind is trivially destructible, so Release ends an object by freeing its
  // storage; nothing deletes through a TObject pointer.
  ~TObject() = default;
  // Records the class named name, depth steps below TObject, as the object's own. Each
  // constructor of the chain records its class in turn, the most derived one last.
  void Enter(size_t depth, std::string_view name) {
    lineage_[depth] = name;
    depth_ = depth;
  }

 private:
  // Whether the object's class is Kind or derived from it: Kind stands at its own depth
  // in the object's lineage.
  template <class Kind>
  bool IsA() const {
    return Kind::kDepth <= depth_ && lineage_[Kind::kDepth] == Kind::kName;
  }

  // The names of the object's class and its ancestors, TObject first.
  std::string_view lineage_[kMaxDepth + 1] = {kName};
  // The depth of the object's own class.
  size_t depth_ = kDepth;
};

// A class named Name, derived from Base with Base's constructors: each kind states its
// class name once, where it is declared.
template <ClassNameText Name, class Base>
class ErrorClass : public Base {
 public:
  // The class's place in the tree.
  static constexpr size_t kDepth = Base::kDepth + 1;
  static_assert(kDepth <= TObject::kMaxDepth);
  // Name.
  static constexpr std::string_view kName = Name.view();

  // Base made from arguments, then recorded as an ErrorClass named Name.
  template <class... Arguments>
  explicit ErrorClass(Arguments&&... arguments) : Base(std::forward<Arguments>(arguments)...) {
    static_assert(std::is_trivially_destructible_v<ErrorClass>);
    this->Enter(kDepth, kName);
  }
};

// The base of all error kinds.
class Exception : public ErrorClass<"Exception", TObject> {
 public:
  // An error with its message.
  explicit Exception(std::u16string_view message = {}) : MessageText(message) {}
  // The error's message, without a final period; as long as a whole report, so that a
  // message is never cut before the report is.
  FilledText MessageText;
};

// Errors of the memory manager; their objects are premade and outlive every handler.
class EHeapException : public ErrorClass<"EHeapException", Exception> {
 public:
  using ErrorClass::ErrorClass;
  // Release frees the object only when this is set, so that a handler cannot lose it;
  // set only when the premade objects are taken down at shut-down.
  bool FreeAllowed = false;
};

// Error number 1.
using EOutOfMemory = ErrorClass<"EOutOfMemory", EHeapException>;

// Error number 2.
using EInvalidPointer = ErrorClass<"EInvalidPointer", EHeapException>;

// A failed input or output: IoCheck, error numbers 0 and 27 to 127.
class EInOutError : public ErrorClass<"EInOutError", Exception> {
 public:
  using ErrorClass::ErrorClass;
  // The I/O result code the error was made from.
  int32_t IoCode = 0;
};

// The base of the kinds made from operating-system faults.
class EExternal : public ErrorClass<"EExternal", Exception> {
 public:
  using ErrorClass::ErrorClass;
  // The fault the error was made from; empty when it was not made from a fault.
  std::optional<platform::ExceptionRecord> FaultRecord;
};

// Error number 22; a fault without a kind of its own.
using EExternalException = ErrorClass<"EExternalException", EExternal>;

// The base of the integer kinds.
using EIntError = ErrorClass<"EIntError", EExternal>;

// Error number 3: integer division by zero.
using EDivByZero = ErrorClass<"EDivByZero", EIntError>;

// Error number 4: range check.
using ERangeError = ErrorClass<"ERangeError", EIntError>;

// Error number 5: integer overflow.
using EIntOverflow = ErrorClass<"EIntOverflow", EIntError>;

// The base of the floating-point kinds.
using EMathError = ErrorClass<"EMathError", EExternal>;

// Error number 6: invalid floating-point operation.
using EInvalidOp = ErrorClass<"EInvalidOp", EMathError>;

// Error number 7: floating-point division by zero.
using EZeroDivide = ErrorClass<"EZeroDivide", EMathError>;
// The deepest kinds, as deep as a lineage has room for.
static_assert(EZeroDivide::kDepth == TObject::kMaxDepth);

// Error number 8: floating-point overflow.
using EOverflow = ErrorClass<"EOverflow", EMathError>;

// Error number 9: floating-point underflow.
using EUnderflow = ErrorClass<"EUnderflow", EMathError>;

// Error number 10: invalid class cast.
using EInvalidCast = ErrorClass<"EInvalidCast", Exception>;

// Error number 11: access violation.
using EAccessViolation = ErrorClass<"EAccessViolation", EExternal>;

// Error number 12: privileged instruction.
using EPrivilege = ErrorClass<"EPrivilege", EExternal>;

// Error number 13: console break.
using EControlC = ErrorClass<"EControlC", EExternal>;

// Error number 14: stack overflow.
using EStackOverflow = ErrorClass<"EStackOverflow", EExternal>;

// Error numbers 15 to 20: variant errors.
using EVariantError = ErrorClass<"EVariantError", Exception>;

// Error number 21: assertion failed.
using EAssertionFailed = ErrorClass<"EAssertionFailed", Exception>;

// Error number 23: interface cast.
using EIntfCastError = ErrorClass<"EIntfCastError", Exception>;

// Error number 24: safecall error.
using ESafecallException = ErrorClass<"ESafecallException", Exception>;

// The base of the monitor kinds.
using EMonitor = ErrorClass<"EMonitor", Exception>;

// Error number 25: monitor lock not owned.
using EMonitorLockException = ErrorClass<"EMonitorLockException", EMonitor>;

// Error number 26: no monitor support.
using ENoMonitorSupportException = ErrorClass<"ENoMonitorSupportException", EMonitor>;

// A text format that is invalid or lacks an argument.
using EConvertError = ErrorClass<"EConvertError", Exception>;

// A call of a method that has no implementation.
using EAbstractError = ErrorClass<"EAbstractError", Exception>;

// --- Storage for the error objects that must exist without allocating: the premade
// objects and those of the fault path, reserved before any error.

// One place for one error object; each is never freed.
enum class ReservedError {
  kOutOfMemory,     // OutOfMemoryError
  kInvalidPointer,  // InvalidPointerError
  kFault,           // the error object of the run's one fault
  kAfterFault,      // the one error raised while a fault is reported: its report's failing flush
  kCount,
};

// Room for an object of any kind: every kind is one of these or adds nothing to it.
inline constexpr size_t kErrorObjectSize = std::max({sizeof(EHeapException), sizeof(EInOutError), sizeof(EExternal)});

// The storage of slot.
void* ReservedStorage(ReservedError slot);

// Whether object lies in reserved storage.
bool IsReserved(const void* object);

// Makes a Kind in slot, in place of whatever the slot held.
template <class Kind, class... Arguments>
Kind* PlaceError(ReservedError slot, Arguments&&... arguments) {
  static_assert(sizeof(Kind) <= kErrorObjectSize && alignof(Kind) <= alignof(std::max_align_t));
  return ::new (ReservedStorage(slot)) Kind(std::forward<Arguments>(arguments)...);
}

// Raised for every out-of-memory error; made by InstallErrorKinds in reserved storage, so
// that neither making nor raising it allocates.
extern EOutOfMemory* OutOfMemoryError;
// Raised for every invalid-pointer error; made at start-up likewise.
extern EInvalidPointer* InvalidPointerError;

}  // namespace sphere::errors
