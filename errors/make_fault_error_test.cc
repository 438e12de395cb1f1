/*
 * Checks the path from a fault code to the error object without causing a real fault: each test
 * fills an ExceptionRecord by hand and passes it to MakeFaultError. One table covers the codes
 * whose message does not depend on addresses, another the access violations, whose text is built
 * from the record and the module lookup. The mapping to run-time error codes is compared
 * separately with the table of error numbers. Each object is released before the next is made,
 * since they share one reserved slot.
 */
#include "errors/make_fault_error.h"

#include <gtest/gtest.h>

#include "errors/error_numbers.h"
#include "errors/fault_numbers.h"

namespace sphere::errors {
namespace {

// A function of this test program, to stand as a faulting instruction.
[[gnu::noinline]] void SomeCode() { asm volatile(""); }

// Sets only the code and the address; a test that needs parameters fills in the count and the
// values itself.
platform::ExceptionRecord Record(uint32_t code, const void* address) {
  platform::ExceptionRecord record;
  record.exception_code = code;
  record.exception_address = address;
  return record;
}

// Only stored and compared, never read through or called, so it need not point to real code.
const void* const kCodeAddress = reinterpret_cast<const void*>(0x00401A2B);

// 0xC0000005 is left out here because its message varies with the addresses; the access violation
// test below covers it.
TEST(MakeFaultError, EveryCodeMakesItsKindAndKeepsTheRecord) {
  const struct {
    uint32_t code;
    uint8_t number;
    std::string_view kind;
    std::u16string_view message;
    uint8_t run_error;
  } cases[] = {
      {0xC000008C, 4, "ERangeError", u"Range check error", 201},
      {0xC000008D, 9, "EUnderflow", u"Floating point underflow", 206},
      {0xC000008E, 7, "EZeroDivide", u"Floating point division by zero", 200},
      {0xC000008F, 6, "EInvalidOp", u"Invalid floating point operation", 207},
      {0xC0000090, 6, "EInvalidOp", u"Invalid floating point operation", 207},
      {0xC0000091, 8, "EOverflow", u"Floating point overflow", 205},
      {0xC0000092, 6, "EInvalidOp", u"Invalid floating point operation", 207},
      {0xC0000093, 9, "EUnderflow", u"Floating point underflow", 206},
      {0xC0000094, 3, "EDivByZero", u"Division by zero", 200},
      {0xC0000095, 5, "EIntOverflow", u"Integer overflow", 215},
      {0xC0000096, 12, "EPrivilege", u"Privileged instruction", 218},
      {0xC00000FD, 14, "EStackOverflow", u"Stack overflow", 202},
      {0xC000013A, 13, "EControlC", u"Control-C hit", 217},
      {0xC0000135, 22, "EExternalException", u"External exception C0000135", 255},
      {0xC000001D, 22, "EExternalException", u"External exception C000001D", 255},
      {0x0EEDFADE, 22, "EExternalException", u"External exception EEDFADE", 255},
      {0x00000001, 22, "EExternalException", u"External exception 1", 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    EXPECT_EQ(FaultNumber(c.code), c.number);
    EXPECT_EQ(RunErrorFromFault(c.code), c.run_error);
    platform::ExceptionRecord record = Record(c.code, kCodeAddress);
    // None of these kinds shows the parameters in its message; they are set to prove that the
    // whole record is copied, not just the code and address.
    record.parameter_count = 2;
    record.parameters[0] = 1;
    record.parameters[1] = 0x1234;
    Exception* error = MakeFaultError(record);
    EXPECT_EQ(error->ClassName(), c.kind);
    EXPECT_EQ(error->MessageText, c.message);
    auto* external = error->As<EExternal>();
    // Every kind in the table must derive from EExternal, or MakeFaultError would have nowhere to
    // put the record.
    ASSERT_NE(external, nullptr);
    ASSERT_TRUE(external->FaultRecord.has_value());
    EXPECT_EQ(external->FaultRecord->exception_code, c.code);
    EXPECT_EQ(external->FaultRecord->exception_address, kCodeAddress);
    EXPECT_EQ(external->FaultRecord->parameters[1], 0x1234u);
    // The next pass makes its object in the same storage, so this one must be finished with first.
    error->Release();
  }
}

// Each fault row's run-time error code is that of its error number; codes without a row
// give 255 rather than number 22's 0.
TEST(RunErrorFromFault, AgreesWithTheErrorNumbersCodes) {
  for (uint32_t code : {0xC0000005u, 0xC000008Cu, 0xC000008Du, 0xC000008Eu, 0xC000008Fu,
                        0xC0000090u, 0xC0000091u, 0xC0000092u, 0xC0000093u, 0xC0000094u,
                        0xC0000095u, 0xC0000096u, 0xC00000FDu, 0xC000013Au}) {
    EXPECT_EQ(RunErrorFromFault(code), RunErrorCodes[FaultNumber(code)]) << std::hex << code;
  }
  // A code right beside the access violation's but without a row: it still becomes number 22, yet
  // its run-time error code is 255.
  EXPECT_EQ(FaultNumber(0xC0000006), 22);
  EXPECT_EQ(RunErrorFromFault(0xC0000006), 255);
}

// Writes the expected digits without HexText, so that a mistake there cannot hide in both sides of
// the comparison. The do loop gives 0 one digit, and padding then brings it to eight: 0x1234
// becomes "00001234", while a longer value keeps all its digits.
std::u16string Hex(uintptr_t value) {
  std::u16string text;
  do {
    text.insert(text.begin(), u"0123456789ABCDEF"[value % 16]);
    value /= 16;
  } while (value != 0);
  while (text.size() < 8) text.insert(text.begin(), u'0');
  return text;
}

// This program's file name as the system gives it.
#if defined(_WIN32)
constexpr std::u16string_view kProgramFile = u"sphere_errors_test.exe";
#else
// Has to equal the file name the test program is built under, or the cases that name a module
// fail.
constexpr std::u16string_view kProgramFile = u"sphere_errors_test";
#endif

TEST(MakeFaultError, AccessViolationNamesAddressesModuleAndAccess) {
  const std::u16string in_module = u" in module '" + std::u16string(kProgramFile) + u"'. ";
  // The address of a function in this program, so the module lookup finds the test program itself;
  // its value can change from run to run, which is why the expected text is computed here.
  const void* in_program = reinterpret_cast<const void*>(&SomeCode);
  const std::u16string code_text = Hex(reinterpret_cast<uintptr_t>(in_program));
  const struct {
    const void* code_address;
    uintptr_t access;
    uintptr_t data;
    std::u16string message;
  } cases[] = {
      {in_program, 0, 0,
       u"Access violation at address " + code_text +
           in_module + u"Read of address 00000000"},
      {in_program, 1, 0xDEADBEEF,
       u"Access violation at address " + code_text +
           in_module + u"Write of address DEADBEEF"},
      {in_program, 8, 0x10,  // an instruction fetch counts as any non-read
       u"Access violation at address " + code_text +
           in_module + u"Write of address 00000010"},
      // No module holds a code address in the first page.
      {reinterpret_cast<const void*>(0x10), 0, 0x4,
       u"Access violation at address 00000010. Read of address 00000004"},
      {nullptr, 1, static_cast<uintptr_t>(-1),
       u"Access violation at address 00000000. Write of address " +
           Hex(static_cast<uintptr_t>(-1))},
  };
  // The cases without a module expect the shorter message, which has no module part. The data
  // address of all one bits shows that digits beyond eight are kept: with 64-bit addresses it is
  // sixteen F's.
  for (const auto& c : cases) {
    platform::ExceptionRecord record = Record(0xC0000005, c.code_address);
    record.parameter_count = 2;
    record.parameters[0] = c.access;
    record.parameters[1] = c.data;
    Exception* error = MakeFaultError(record);
    EXPECT_EQ(error->ClassName(), "EAccessViolation");
    EXPECT_EQ(error->MessageText, c.message);
    error->Release();
  }
}

}  // namespace
}  // namespace sphere::errors
