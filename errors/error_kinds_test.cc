#include "errors/error_kinds.h"

#include <memory>

#include <gtest/gtest.h>

namespace sphere::errors {
namespace {

template <class Kind>
TObject* New() {
  return new Kind(u"m");
}
template <class Parent>
bool IsA(TObject* object) {
  return object->As<Parent>() != nullptr;
}

// Each kind's name as the report shows it, and its parent; the parent's own row checks
// the next step up, so the whole tree is covered.
TEST(ErrorKinds, NamesAndParents) {
  const struct {
    TObject* (*make)();
    std::string_view name;
    bool (*is_parent)(TObject*);
  } cases[] = {
      {New<Exception>, "Exception", IsA<TObject>},
      {New<EHeapException>, "EHeapException", IsA<Exception>},
      {New<EOutOfMemory>, "EOutOfMemory", IsA<EHeapException>},
      {New<EInvalidPointer>, "EInvalidPointer", IsA<EHeapException>},
      {New<EInOutError>, "EInOutError", IsA<Exception>},
      {New<EExternal>, "EExternal", IsA<Exception>},
      {New<EExternalException>, "EExternalException", IsA<EExternal>},
      {New<EIntError>, "EIntError", IsA<EExternal>},
      {New<EDivByZero>, "EDivByZero", IsA<EIntError>},
      {New<ERangeError>, "ERangeError", IsA<EIntError>},
      {New<EIntOverflow>, "EIntOverflow", IsA<EIntError>},
      {New<EMathError>, "EMathError", IsA<EExternal>},
      {New<EInvalidOp>, "EInvalidOp", IsA<EMathError>},
      {New<EZeroDivide>, "EZeroDivide", IsA<EMathError>},
      {New<EOverflow>, "EOverflow", IsA<EMathError>},
      {New<EUnderflow>, "EUnderflow", IsA<EMathError>},
      {New<EInvalidCast>, "EInvalidCast", IsA<Exception>},
      {New<EAccessViolation>, "EAccessViolation", IsA<EExternal>},
      {New<EPrivilege>, "EPrivilege", IsA<EExternal>},
      {New<EControlC>, "EControlC", IsA<EExternal>},
      {New<EStackOverflow>, "EStackOverflow", IsA<EExternal>},
      {New<EVariantError>, "EVariantError", IsA<Exception>},
      {New<EAssertionFailed>, "EAssertionFailed", IsA<Exception>},
      {New<EIntfCastError>, "EIntfCastError", IsA<Exception>},
      {New<ESafecallException>, "ESafecallException", IsA<Exception>},
      {New<EMonitor>, "EMonitor", IsA<Exception>},
      {New<EMonitorLockException>, "EMonitorLockException", IsA<EMonitor>},
      {New<ENoMonitorSupportException>, "ENoMonitorSupportException", IsA<EMonitor>},
      {New<EConvertError>, "EConvertError", IsA<Exception>},
      {New<EAbstractError>, "EAbstractError", IsA<Exception>},
  };
  for (const auto& c : cases) {
    TObject* object = c.make();
    EXPECT_EQ(object->ClassName(), c.name);
    EXPECT_TRUE(c.is_parent(object)) << c.name;
    EXPECT_EQ(object->As<Exception>()->MessageText, u"m") << c.name;
    if (auto* heap = object->As<EHeapException>()) heap->FreeAllowed = true;
    object->Release();
  }
}

// A class is none of its siblings, cousins or descendants: the lineage is matched at the
// asked kind's own depth, by name.
TEST(ErrorKinds, IsNoKindOutsideItsLine) {
  const struct {
    TObject* (*make)();
    bool (*is_kind)(TObject*);
    const char* what;
  } cases[] = {
      {New<EDivByZero>, IsA<EMathError>, "EDivByZero as EMathError"},
      {New<EDivByZero>, IsA<ERangeError>, "EDivByZero as ERangeError"},
      {New<EInOutError>, IsA<EExternal>, "EInOutError as EExternal"},
      {New<EOutOfMemory>, IsA<EInvalidPointer>, "EOutOfMemory as EInvalidPointer"},
      {New<EMonitorLockException>, IsA<ENoMonitorSupportException>, "EMonitorLockException as its sibling"},
      {New<Exception>, IsA<EHeapException>, "Exception as EHeapException"},
      {New<EExternal>, IsA<EAccessViolation>, "EExternal as EAccessViolation"},
  };
  for (const auto& c : cases) {
    TObject* object = c.make();
    EXPECT_FALSE(c.is_kind(object)) << c.what;
    if (auto* heap = object->As<EHeapException>()) heap->FreeAllowed = true;
    object->Release();
  }
}

TEST(ErrorKinds, StartsWithoutIoCodeOrFaultRecord) {
  EInOutError io(u"x");
  EXPECT_EQ(io.IoCode, 0);
  EExternalException external(u"x");
  EXPECT_FALSE(external.FaultRecord.has_value());
}

// Reserved storage is the slots' bytes, from the first slot's first to the last slot's last.
TEST(ErrorKinds, IsReservedHoldsTheSlotsAndNothingBesideThem) {
  const auto* first = static_cast<const char*>(ReservedStorage(ReservedError::kOutOfMemory));
  const auto* last = static_cast<const char*>(ReservedStorage(ReservedError::kAfterFault));
  TObject* heap = new EInOutError(u"x");
  const struct {
    const void* at;
    bool reserved;
    const char* what;
  } cases[] = {
      {first, true, "the first slot"},
      {ReservedStorage(ReservedError::kFault), true, "a slot inside"},
      {last + kErrorObjectSize - 1, true, "the last slot's last byte"},
      {reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(first) - 1), false, "the byte before"},
      {last + kErrorObjectSize, false, "the byte after"},
      {heap, false, "a heap object"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsReserved(c.at), c.reserved) << c.what;
  heap->Release();
}

// A heap error is released only once FreeAllowed is set. Under AddressSanitizer a release
// that freed it anyway shows as a use after free; the leak checker sees the last release
// fail to free it.
TEST(ErrorKinds, HeapErrorOutlivesReleaseUntilFreeAllowed) {
  auto* error = new EOutOfMemory(u"Out of memory");
  error->Release();
  error->Release();
  EXPECT_EQ(error->MessageText, u"Out of memory");
  EXPECT_FALSE(error->FreeAllowed);
  error->FreeAllowed = true;
  error->Release();
}

}  // namespace
}  // namespace sphere::errors
