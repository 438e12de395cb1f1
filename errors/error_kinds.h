// The error kinds: a class tree rooted at Exception, one class per kind of error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fault_signals.h"

namespace sphere::errors {

// The root of every class; error objects live on the heap and go through Release.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
  // The class name as declared; the report shows it.
  virtual std::string_view ClassName() const { return "TObject"; }
  // Destroys the object.
  virtual void Release() { delete this; }
};

// The base of all error kinds.
class Exception : public TObject {
 public:
  // An error with its message.
  explicit Exception(std::u16string message = {}) : MessageText(std::move(message)) {}
  // "Exception".
  std::string_view ClassName() const override { return "Exception"; }
  // The error's message, without a final period.
  std::u16string MessageText;
};

// Errors of the memory manager; their objects are premade and outlive every handler.
class EHeapException : public Exception {
 public:
  using Exception::Exception;
  // "EHeapException".
  std::string_view ClassName() const override { return "EHeapException"; }
  // Destroys the object only when FreeAllowed is set, so a handler cannot lose it.
  void Release() override {
    if (FreeAllowed) delete this;
  }
  // Set only when the premade objects are taken down at shut-down.
  bool FreeAllowed = false;
};

// Error number 1.
class EOutOfMemory : public EHeapException {
 public:
  using EHeapException::EHeapException;
  // "EOutOfMemory".
  std::string_view ClassName() const override { return "EOutOfMemory"; }
};

// Error number 2.
class EInvalidPointer : public EHeapException {
 public:
  using EHeapException::EHeapException;
  // "EInvalidPointer".
  std::string_view ClassName() const override { return "EInvalidPointer"; }
};

// A failed input or output: IoCheck, error numbers 0 and 27 to 127.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
  // "EInOutError".
  std::string_view ClassName() const override { return "EInOutError"; }
  // The I/O result code the error was made from.
  int32_t IoCode = 0;
};

// The base of the kinds made from operating-system faults.
class EExternal : public Exception {
 public:
  using Exception::Exception;
  // "EExternal".
  std::string_view ClassName() const override { return "EExternal"; }
  // The fault the error was made from; empty when it was not made from a fault.
  std::optional<platform::ExceptionRecord> FaultRecord;
};

// Error number 22; a fault without a kind of its own.
class EExternalException : public EExternal {
 public:
  using EExternal::EExternal;
  // "EExternalException".
  std::string_view ClassName() const override { return "EExternalException"; }
};

// The base of the integer kinds.
class EIntError : public EExternal {
 public:
  using EExternal::EExternal;
  // "EIntError".
  std::string_view ClassName() const override { return "EIntError"; }
};

// Error number 3: integer division by zero.
class EDivByZero : public EIntError {
 public:
  using EIntError::EIntError;
  // "EDivByZero".
  std::string_view ClassName() const override { return "EDivByZero"; }
};

// Error number 4: range check.
class ERangeError : public EIntError {
 public:
  using EIntError::EIntError;
  // "ERangeError".
  std::string_view ClassName() const override { return "ERangeError"; }
};

// Error number 5: integer overflow.
class EIntOverflow : public EIntError {
 public:
  using EIntError::EIntError;
  // "EIntOverflow".
  std::string_view ClassName() const override { return "EIntOverflow"; }
};

// The base of the floating-point kinds.
class EMathError : public EExternal {
 public:
  using EExternal::EExternal;
  // "EMathError".
  std::string_view ClassName() const override { return "EMathError"; }
};

// Error number 6: invalid floating-point operation.
class EInvalidOp : public EMathError {
 public:
  using EMathError::EMathError;
  // "EInvalidOp".
  std::string_view ClassName() const override { return "EInvalidOp"; }
};

// Error number 7: floating-point division by zero.
class EZeroDivide : public EMathError {
 public:
  using EMathError::EMathError;
  // "EZeroDivide".
  std::string_view ClassName() const override { return "EZeroDivide"; }
};

// Error number 8: floating-point overflow.
class EOverflow : public EMathError {
 public:
  using EMathError::EMathError;
  // "EOverflow".
  std::string_view ClassName() const override { return "EOverflow"; }
};

// Error number 9: floating-point underflow.
class EUnderflow : public EMathError {
 public:
  using EMathError::EMathError;
  // "EUnderflow".
  std::string_view ClassName() const override { return "EUnderflow"; }
};

// Error number 10: invalid class cast.
class EInvalidCast : public Exception {
 public:
  using Exception::Exception;
  // "EInvalidCast".
  std::string_view ClassName() const override { return "EInvalidCast"; }
};

// Error number 11: access violation.
class EAccessViolation : public EExternal {
 public:
  using EExternal::EExternal;
  // "EAccessViolation".
  std::string_view ClassName() const override { return "EAccessViolation"; }
};

// Error number 12: privileged instruction.
class EPrivilege : public EExternal {
 public:
  using EExternal::EExternal;
  // "EPrivilege".
  std::string_view ClassName() const override { return "EPrivilege"; }
};

// Error number 13: console break.
class EControlC : public EExternal {
 public:
  using EExternal::EExternal;
  // "EControlC".
  std::string_view ClassName() const override { return "EControlC"; }
};

// Error number 14: stack overflow.
class EStackOverflow : public EExternal {
 public:
  using EExternal::EExternal;
  // "EStackOverflow".
  std::string_view ClassName() const override { return "EStackOverflow"; }
};

// Error numbers 15 to 20: variant errors.
class EVariantError : public Exception {
 public:
  using Exception::Exception;
  // "EVariantError".
  std::string_view ClassName() const override { return "EVariantError"; }
};

// Error number 21: assertion failed.
class EAssertionFailed : public Exception {
 public:
  using Exception::Exception;
  // "EAssertionFailed".
  std::string_view ClassName() const override { return "EAssertionFailed"; }
};

// Error number 23: interface cast.
class EIntfCastError : public Exception {
 public:
  using Exception::Exception;
  // "EIntfCastError".
  std::string_view ClassName() const override { return "EIntfCastError"; }
};

// Error number 24: safecall error.
class ESafecallException : public Exception {
 public:
  using Exception::Exception;
  // "ESafecallException".
  std::string_view ClassName() const override { return "ESafecallException"; }
};

// The base of the monitor kinds.
class EMonitor : public Exception {
 public:
  using Exception::Exception;
  // "EMonitor".
  std::string_view ClassName() const override { return "EMonitor"; }
};

// Error number 25: monitor lock not owned.
class EMonitorLockException : public EMonitor {
 public:
  using EMonitor::EMonitor;
  // "EMonitorLockException".
  std::string_view ClassName() const override { return "EMonitorLockException"; }
};

// Error number 26: no monitor support.
class ENoMonitorSupportException : public EMonitor {
 public:
  using EMonitor::EMonitor;
  // "ENoMonitorSupportException".
  std::string_view ClassName() const override { return "ENoMonitorSupportException"; }
};

// A text format that is invalid or lacks an argument.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  // "EConvertError".
  std::string_view ClassName() const override { return "EConvertError"; }
};

// A call of a method that has no implementation.
class EAbstractError : public Exception {
 public:
  using Exception::Exception;
  // "EAbstractError".
  std::string_view ClassName() const override { return "EAbstractError"; }
};

}  // namespace sphere::errors
