// Every pure operation against the host's x87 unit, bit for bit: the 80 (or 64) result
// bits and the six exception flags, over operands drawn to reach the corners of the
// format. Runs only on x86 (an emulated x87 that never raises the denormal-operand flag is
// compared on the other five); the control word is the x87 default 0x037F (all exceptions
// masked, 64-bit precision, round to nearest), which the pure operations model. Last, the
// unit's trapping operations against the x87 with exceptions unmasked, around the edges
// where overflow and underflow trap.
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "fpu/arithmetic.h"
#include "fpu/extended.h"
#include "fpu/extended_ops.h"
#include "fpu/float_status.h"
#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"
#include "test_support/extended_values.h"

#if defined(__i386__) || defined(__x86_64__)

namespace sphere::fpu {
namespace {

using ::testing::PrintToString;

constexpr int kCasesPerOperation = 1'000'000;
constexpr uint64_t kSeed = 0x5EED0F5F4E4E0001;
constexpr uint16_t kFlagMask = 0x3F;  // IE DE ZE OE UE PE

// ---- The hardware side -------------------------------------------------------

struct X87Bytes {
  uint64_t significand;
  uint16_t sign_exponent;
  uint16_t pad[3];
};
static_assert(sizeof(X87Bytes) == 16);

X87Bytes ToX87(Extended x) { return X87Bytes{x.significand, x.sign_exponent, {0, 0, 0}}; }
Extended FromX87(const X87Bytes& x) { return Extended{x.significand, x.sign_exponent}; }

// What one side gave: the result and the flags it raised.
template <typename Result>
struct Outcome {
  Result value;
  uint8_t flags;
};

enum class BinaryOp { kAdd, kSub, kMul, kDiv };

Outcome<Extended> X87Binary(BinaryOp op, Extended a, Extended b) {
  X87Bytes in_a = ToX87(a), in_b = ToX87(b), out{};
  uint16_t status = 0;
  // st(0) = a, st(1) = b; "f<op> %st(1), %st" computes st(0) = st(0) <op> st(1).
  switch (op) {
    case BinaryOp::kAdd:
      asm volatile("fnclex\n\tfldt %[b]\n\tfldt %[a]\n\tfadd %%st(1), %%st\n\tfstpt %[out]\n\tfstp %%st(0)\n\tfnstsw %[sw]"
                   : [out] "=m"(out), [sw] "=m"(status) : [a] "m"(in_a), [b] "m"(in_b));
      break;
    case BinaryOp::kSub:
      asm volatile("fnclex\n\tfldt %[b]\n\tfldt %[a]\n\tfsub %%st(1), %%st\n\tfstpt %[out]\n\tfstp %%st(0)\n\tfnstsw %[sw]"
                   : [out] "=m"(out), [sw] "=m"(status) : [a] "m"(in_a), [b] "m"(in_b));
      break;
    case BinaryOp::kMul:
      asm volatile("fnclex\n\tfldt %[b]\n\tfldt %[a]\n\tfmul %%st(1), %%st\n\tfstpt %[out]\n\tfstp %%st(0)\n\tfnstsw %[sw]"
                   : [out] "=m"(out), [sw] "=m"(status) : [a] "m"(in_a), [b] "m"(in_b));
      break;
    case BinaryOp::kDiv:
      asm volatile("fnclex\n\tfldt %[b]\n\tfldt %[a]\n\tfdiv %%st(1), %%st\n\tfstpt %[out]\n\tfstp %%st(0)\n\tfnstsw %[sw]"
                   : [out] "=m"(out), [sw] "=m"(status) : [a] "m"(in_a), [b] "m"(in_b));
      break;
  }
  return Outcome<Extended>{FromX87(out), static_cast<uint8_t>(status & kFlagMask)};
}

Outcome<Ordering> X87Compare(Extended a, Extended b) {
  X87Bytes in_a = ToX87(a), in_b = ToX87(b);
  uint16_t status = 0;
  asm volatile("fnclex\n\tfldt %[b]\n\tfldt %[a]\n\tfcom %%st(1)\n\tfnstsw %[sw]\n\tfstp %%st(0)\n\tfstp %%st(0)"
               : [sw] "=m"(status) : [a] "m"(in_a), [b] "m"(in_b));
  const uint16_t c3c2c0 = status & 0x4500;
  Ordering ordering = Ordering::kUnordered;
  if (c3c2c0 == 0x0000) ordering = Ordering::kGreater;
  if (c3c2c0 == 0x0100) ordering = Ordering::kLess;
  if (c3c2c0 == 0x4000) ordering = Ordering::kEqual;
  return Outcome<Ordering>{ordering, static_cast<uint8_t>(status & kFlagMask)};
}

Outcome<uint64_t> X87ToDouble(Extended a) {
  X87Bytes in = ToX87(a);
  uint64_t out = 0;
  uint16_t status = 0;
  asm volatile("fnclex\n\tfldt %[in]\n\tfstpl %[out]\n\tfnstsw %[sw]" : [out] "=m"(out), [sw] "=m"(status) : [in] "m"(in));
  return Outcome<uint64_t>{out, static_cast<uint8_t>(status & kFlagMask)};
}

Outcome<Extended> X87FromDouble(uint64_t bits) {
  X87Bytes out{};
  uint16_t status = 0;
  asm volatile("fnclex\n\tfldl %[in]\n\tfstpt %[out]\n\tfnstsw %[sw]" : [out] "=m"(out), [sw] "=m"(status) : [in] "m"(bits));
  return Outcome<Extended>{FromX87(out), static_cast<uint8_t>(status & kFlagMask)};
}

Outcome<Extended> X87FromInt64(int64_t n) {
  X87Bytes out{};
  uint16_t status = 0;
  asm volatile("fnclex\n\tfildll %[in]\n\tfstpt %[out]\n\tfnstsw %[sw]" : [out] "=m"(out), [sw] "=m"(status) : [in] "m"(n));
  return Outcome<Extended>{FromX87(out), static_cast<uint8_t>(status & kFlagMask)};
}

Outcome<Extended> X87RoundToInt(Extended a) {
  X87Bytes in = ToX87(a), out{};
  uint16_t status = 0;
  asm volatile("fnclex\n\tfldt %[in]\n\tfrndint\n\tfstpt %[out]\n\tfnstsw %[sw]"
               : [out] "=m"(out), [sw] "=m"(status) : [in] "m"(in));
  return Outcome<Extended>{FromX87(out), static_cast<uint8_t>(status & kFlagMask)};
}

Outcome<Extended> X87Negate(Extended a) {
  X87Bytes in = ToX87(a), out{};
  uint16_t status = 0;
  asm volatile("fnclex\n\tfldt %[in]\n\tfchs\n\tfstpt %[out]\n\tfnstsw %[sw]"
               : [out] "=m"(out), [sw] "=m"(status) : [in] "m"(in));
  return Outcome<Extended>{FromX87(out), static_cast<uint8_t>(status & kFlagMask)};
}

// FISTP m64 of an integral value below 2^63 gives the integer itself.
int64_t X87StoreInteger(Extended a) {
  X87Bytes in = ToX87(a);
  int64_t out = 0;
  asm volatile("fldt %[in]\n\tfistpll %[out]" : [out] "=m"(out) : [in] "m"(in));
  return out;
}

// ---- Operands ------------------------------------------------------------------

// Draws operands that reach what matters: every class of encoding, the edges of the
// exponent range, significands whose products and quotients round at ties.
class OperandSource {
 public:
  explicit OperandSource(uint64_t seed) : random_(seed) {}

  uint64_t Bits() { return random_(); }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
  bool Coin() { return (random_() & 1) != 0; }

  // A significand: random, or with a short run of significant bits so that results are
  // exact or land on a tie, or all ones, or a single bit.
  uint64_t Significand() {
    switch (Below(6)) {
      case 0: return Bits();
      case 1: return Bits() & ~(~uint64_t{0} >> (1 + Below(63)));  // top bits only
      case 2: return ~uint64_t{0} << Below(64);
      case 3: return uint64_t{1} << Below(64);
      case 4: return (Bits() | kIntegerBit) & ~uint64_t{0} << Below(40);
      default: return Bits() | 1;
    }
  }

  // A biased exponent: anywhere, near either end, or near the middle.
  uint16_t Exponent() {
    switch (Below(5)) {
      case 0: return static_cast<uint16_t>(Below(0x8000));
      case 1: return static_cast<uint16_t>(Below(70));
      case 2: return static_cast<uint16_t>(0x7FFF - Below(70));
      case 3: return static_cast<uint16_t>(kExponentBias - 70 + Below(140));
      default: return static_cast<uint16_t>(1 + Below(0x7FFE));
    }
  }

  // Any encoding, weighted towards the interesting ones.
  Extended Any() {
    const bool negative = Coin();
    switch (Below(16)) {
      case 0: return Extended{Bits(), static_cast<uint16_t>(Bits())};                       // raw 80 bits
      case 1: return MakeExtended(negative, 0, Coin() ? 0 : Significand() & ~kIntegerBit);  // zero, denormal
      case 2: return MakeExtended(negative, 0, Significand() | kIntegerBit);                // pseudo-denormal
      case 3: return MakeExtended(negative, Exponent(), Significand() & ~kIntegerBit);      // unnormal
      case 4: {                                                                              // NaN, infinity
        const uint64_t fraction = Coin() ? 0 : Significand() & ~kIntegerBit;
        return MakeExtended(negative, 0x7FFF, fraction | (Below(8) == 0 ? 0 : kIntegerBit));
      }
      default: return MakeExtended(negative, Exponent(), Significand() | kIntegerBit);
    }
  }

  // A normal value with the given biased exponent.
  Extended NormalWithExponent(int32_t exponent) {
    const int32_t clamped = exponent < 1 ? 1 : (exponent > 0x7FFE ? 0x7FFE : exponent);
    return MakeExtended(Coin(), static_cast<uint16_t>(clamped), Significand() | kIntegerBit);
  }

 private:
  std::mt19937_64 random_;
};

// b chosen against a so that a op b lands where rounding is hardest: at the overflow and
// underflow edges, on ties one place below a's last bit, or on near cancellation.
Extended Partner(BinaryOp op, Extended a, OperandSource& source) {
  const int32_t ea = BiasedExponentOf(a);
  const int32_t jitter = static_cast<int32_t>(source.Below(5)) - 2;
  const int32_t edge = source.Coin() ? 0x7FFE : static_cast<int32_t>(source.Below(70)) - 64;
  switch (op) {
    case BinaryOp::kMul: return source.NormalWithExponent(edge - ea + kExponentBias + jitter);
    case BinaryOp::kDiv: return source.NormalWithExponent(ea - edge + kExponentBias + jitter);
    case BinaryOp::kAdd:
    case BinaryOp::kSub:
      switch (source.Below(3)) {
        case 0: {  // a half or quarter place below a's last bit, or close to it
          const int32_t eb = ea - 64 - static_cast<int32_t>(source.Below(3));
          return MakeExtended(source.Coin(), static_cast<uint16_t>(eb < 0 ? 0 : eb),
                              source.Coin() ? kIntegerBit : source.Significand() | kIntegerBit);
        }
        case 1:  // near cancellation
          return MakeExtended(source.Coin(), static_cast<uint16_t>(ea), a.significand ^ (source.Bits() >> (1 + source.Below(63))));
        default:
          return source.NormalWithExponent(ea - static_cast<int32_t>(source.Below(70)));
      }
  }
  return a;
}

constexpr uint8_t kAllFlags = 0x3F;

// Whether the reference raises the denormal-operand flag at all. The hardware does; an
// emulated x87 (qemu-user running a 32-bit build) never does, so there the comparison
// leaves that one flag out and holds every other bit and flag to the reference.
bool ReferenceShowsDenormals() {
  static const bool shows = [] {
    const Extended denormal = MakeExtended(false, 0, 1), one = MakeExtended(false, 0x3FFF, kIntegerBit);
    const bool raised = (X87Binary(BinaryOp::kMul, denormal, one).flags & kDenormalFlag) != 0;
    if (!raised) std::printf("note: this x87 never raises the denormal-operand flag (an emulator): that flag is left out\n");
    return raised;
  }();
  return shows;
}

// The flags both sides are compared on.
uint8_t ComparedFlags() { return ReferenceShowsDenormals() ? kAllFlags : kAllFlags & ~kDenormalFlag; }

// How often the hardware raised each flag and gave a denormal result: proof that the
// operands reached the paths that matter, not just the easy middle of the range.
class FlagTally {
 public:
  template <typename Result>
  void Count(const Outcome<Result>& x87) {
    for (int bit = 0; bit < 6; ++bit) raised_[bit] += (x87.flags >> bit) & 1;
    if constexpr (std::is_same_v<Result, Extended>) {
      if (BiasedExponentOf(x87.value) == 0 && x87.value.significand != 0) ++denormal_results_;
    }
  }
  void ExpectReached(const char* name, uint8_t expected_flags, bool denormal_results = true) const {
    constexpr int kMinimum = 1000;
    if ((expected_flags & ~ComparedFlags()) != 0) {
      std::printf("note: %s: the reference cannot show the denormal-operand flag; not counted\n", name);
      expected_flags &= ComparedFlags();
    }
    for (int bit = 0; bit < 6; ++bit) {
      if ((expected_flags >> bit) & 1) {
        EXPECT_GE(raised_[bit], kMinimum) << name << ": flag bit " << bit;
      }
    }
    if (denormal_results) {
      EXPECT_GE(denormal_results_, kMinimum) << name << ": denormal results";
    }
  }

 private:
  int raised_[6] = {};
  int denormal_results_ = 0;
};

class X87ReferenceTest : public testing::Test {
 protected:
  void SetUp() override {
    asm volatile("fninit");  // control word 0x037F, empty stack
    ReferenceShowsDenormals();  // probes the reference once, under the default control word
  }
};

// How an operand or a result shows in a failure message.
std::string Show(Extended x) { return PrintToString(x); }
std::string Show(uint64_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIX64, bits);
  return text;
}
std::string Show(int64_t n) { return std::to_string(n); }
std::string Show(Ordering ordering) { return std::to_string(static_cast<int>(ordering)); }
template <typename First, typename Second>
std::string Show(const std::pair<First, Second>& both) {
  return Show(both.first) + " and " + Show(both.second);
}
template <typename... Operands>
std::string Show(const std::tuple<Operands...>& operands) {
  std::string text;
  std::apply([&](const auto&... each) { ((text += (text.empty() ? "" : ", ") + Show(each)), ...); }, operands);
  return text;
}

// Draws kCasesPerOperation operand tuples from a source seeded with seed, runs each on
// both sides and fails on the first whose results differ or whose flags differ in
// compared_flags, then on how many differed. Gives the tally of what the x87 raised.
template <typename Draw, typename Ours, typename Reference>
FlagTally CompareWithX87(const char* name, uint64_t seed, uint8_t compared_flags, Draw draw, Ours ours,
                         Reference x87) {
  OperandSource source(seed);
  FlagTally tally;
  int differences = 0;
  for (int i = 0; i < kCasesPerOperation; ++i) {
    const auto operands = draw(source);
    const auto mine = std::apply(ours, operands);
    const auto reference = std::apply(x87, operands);
    tally.Count(reference);
    if (mine.value != reference.value || ((mine.flags ^ reference.flags) & compared_flags) != 0) {
      if (differences++ == 0) {
        ADD_FAILURE() << name << "(" << Show(operands) << "): x87 " << Show(reference.value) << " flags "
                      << int{reference.flags} << ", ours " << Show(mine.value) << " flags " << int{mine.flags};
      }
    }
  }
  EXPECT_EQ(differences, 0) << name << " differs in " << differences << " of " << kCasesPerOperation;
  return tally;
}

// The ours side of an operation that reports through a FloatStatus.
template <typename Operation>
auto WithStatus(Operation operation) {
  FloatStatus status;
  const auto value = operation(status);
  return Outcome<std::remove_const_t<decltype(value)>>{value, status.flags};
}

TEST_F(X87ReferenceTest, BinaryOperationsMatchBitForBit) {
  struct Case {
    BinaryOp op;
    const char* name;
    Extended (*software)(Extended, Extended, FloatStatus&);
  };
  const Case cases[] = {
      {BinaryOp::kAdd, "add", ExtendedAdd},
      {BinaryOp::kSub, "sub", ExtendedSubtract},
      {BinaryOp::kMul, "mul", ExtendedMultiply},
      {BinaryOp::kDiv, "div", ExtendedDivide},
  };
  for (const Case& c : cases) {
    const FlagTally tally = CompareWithX87(
        c.name, kSeed + static_cast<uint64_t>(c.op), ComparedFlags(),
        [&](OperandSource& source) {
          // Now and then a starts at the top of the range, where sums overflow.
          const Extended a = source.Below(8) == 0
                                 ? source.NormalWithExponent(0x7FFE - static_cast<int32_t>(source.Below(3)))
                                 : source.Any();
          const Extended b = source.Coin() ? source.Any() : Partner(c.op, a, source);
          return std::tuple(a, b);
        },
        [&](Extended a, Extended b) { return WithStatus([&](FloatStatus& status) { return c.software(a, b, status); }); },
        [&](Extended a, Extended b) { return X87Binary(c.op, a, b); });
    // Sums are exact in the denormal range, so only products and quotients underflow.
    uint8_t reachable = kAllFlags & ~kZeroDivideFlag & ~kUnderflowFlag;
    if (c.op == BinaryOp::kMul || c.op == BinaryOp::kDiv) reachable |= kUnderflowFlag;
    if (c.op == BinaryOp::kDiv) reachable |= kZeroDivideFlag;
    tally.ExpectReached(c.name, reachable);
  }
}

TEST_F(X87ReferenceTest, CompareMatches) {
  const FlagTally tally = CompareWithX87(
      "compare", kSeed + 10, ComparedFlags(),
      [](OperandSource& source) {
        const Extended a = source.Any();
        Extended b = source.Any();
        switch (source.Below(4)) {
          case 0: b = a; break;                                  // equal encodings
          case 1: b = ExtendedNegate(a); break;                  // ±0 and mirror images
          case 2: b = Extended{a.significand + (source.Coin() ? 1 : -1), a.sign_exponent}; break;  // neighbours
          default: break;
        }
        return std::tuple(a, b);
      },
      [](Extended a, Extended b) { return WithStatus([&](FloatStatus& status) { return ExtendedCompare(a, b, status); }); },
      X87Compare);
  tally.ExpectReached("compare", kInvalidFlag | kDenormalFlag, false);
}

TEST_F(X87ReferenceTest, RoundingToDoubleMatches) {
  const FlagTally tally = CompareWithX87(
      "to double", kSeed + 11, ComparedFlags(),
      [](OperandSource& source) {
        Extended a = source.Any();
        if (source.Coin()) {
          // Near the double's overflow, its denormal range and below it, or on a tie at bit 11.
          const int32_t exponents[] = {0x43FE, 0x43FF, 0x43FD, 0x3C01, 0x3C00, 0x3BFF, 0x3BCC, 0x3BCB, 0x3BCA};
          const int32_t exponent =
              exponents[source.Below(9)] - static_cast<int32_t>(source.Below(60) < 52 ? 0 : source.Below(60));
          uint64_t significand = source.Significand() | kIntegerBit;
          if (source.Coin()) significand = (significand & ~uint64_t{0x7FF}) | (source.Coin() ? 0x400 : 0x3FF);
          a = MakeExtended(source.Coin(), static_cast<uint16_t>(exponent), significand);
        }
        return std::tuple(a);
      },
      [](Extended a) { return WithStatus([&](FloatStatus& status) { return ExtendedRoundToDouble(a, status); }); }, X87ToDouble);
  tally.ExpectReached("to double", kInvalidFlag | kOverflowFlag | kUnderflowFlag | kInexactFlag, false);
}

TEST_F(X87ReferenceTest, RoundingToIntegerMatches) {
  const FlagTally tally = CompareWithX87(
      "round to integer", kSeed + 12, ComparedFlags(),
      [](OperandSource& source) {
        Extended a = source.Any();
        if (source.Coin()) {
          // Values with 0 to 66 integer bits, often with a fraction of exactly one half.
          const uint16_t exponent = static_cast<uint16_t>(kExponentBias - 3 + source.Below(70));
          uint64_t significand = source.Significand() | kIntegerBit;
          const int fraction_bits = 63 - (exponent - kExponentBias);
          if (fraction_bits > 0 && fraction_bits < 64 && source.Coin()) {
            significand = (significand >> fraction_bits << fraction_bits) | (uint64_t{1} << (fraction_bits - 1));
          }
          a = MakeExtended(source.Coin(), exponent, significand);
        }
        return std::tuple(a);
      },
      [](Extended a) { return WithStatus([&](FloatStatus& status) { return ExtendedRoundToInteger(a, status); }); }, X87RoundToInt);
  tally.ExpectReached("round to integer", kInvalidFlag | kDenormalFlag | kInexactFlag, false);
}

TEST_F(X87ReferenceTest, WideningMatches) {
  const FlagTally tally = CompareWithX87(
      "widen", kSeed + 13, ComparedFlags(),
      [](OperandSource& source) {
        uint64_t bits = source.Bits();
        switch (source.Below(4)) {
          case 0: bits &= 0x800FFFFFFFFFFFFF; break;                           // zeros and denormals
          case 1: bits |= 0x7FF0000000000000; break;                           // infinities and NaNs
          case 2: bits &= 0x800FFFFFFFFFFFFF >> source.Below(53); break;       // small denormals
          default: break;
        }
        return std::tuple(bits);
      },
      [](uint64_t bits) { return WithStatus([&](FloatStatus& status) { return ExtendedFromDouble(bits, status); }); },
      X87FromDouble);
  tally.ExpectReached("widen", kInvalidFlag | kDenormalFlag, false);
}

// The conversion raises nothing on either side: every flag the x87 raises is a difference.
TEST_F(X87ReferenceTest, IntegerConversionMatches) {
  CompareWithX87(
      "from integer", kSeed + 14, kAllFlags,
      [](OperandSource& source) {
        return std::tuple(static_cast<int64_t>(source.Bits() >> source.Below(64)) * (source.Coin() ? 1 : -1));
      },
      [](int64_t n) { return Outcome<Extended>{ExtendedFromInt64(n), 0}; }, X87FromInt64);
}

// Negation raises nothing on either side, and an integral value reads out as FISTP stores it.
TEST_F(X87ReferenceTest, NegationAndIntegerReadoutMatch) {
  using Pair = std::pair<Extended, uint64_t>;
  CompareWithX87(
      "negate and integer readout", kSeed + 15, kAllFlags,
      [](OperandSource& source) {
        const Extended a = source.Any();
        // An integral value with 1 to 63 integer bits, or zero.
        const int integer_bits = static_cast<int>(source.Below(64));
        const uint64_t integer =
            integer_bits == 0 ? 0 : ((source.Bits() >> 1) | uint64_t{1} << 62) >> (63 - integer_bits);
        return std::tuple(a, ExtendedFromInt64(static_cast<int64_t>(integer)));
      },
      [](Extended a, Extended integral) {
        return Outcome<Pair>{Pair(ExtendedNegate(a), ExtendedIntegralToUint64(integral)), 0};
      },
      [](Extended a, Extended integral) {
        const Outcome<Extended> negated = X87Negate(a);
        return Outcome<Pair>{Pair(negated.value, static_cast<uint64_t>(X87StoreInteger(integral))), negated.flags};
      });
}

// ---- Trapping overflow and underflow -------------------------------------------------

enum class TrappingOp { kAdd, kSub, kMul, kDiv, kToDouble };

// What one side did under an unmasked control word: the flag that trapped (0 if none),
// the flags raised and, when nothing trapped, the result (a double in significand).
struct TrapOutcome {
  uint8_t trapped;
  uint8_t flags;
  Extended result;

  friend bool operator==(const TrapOutcome&, const TrapOutcome&) = default;
};

std::string Show(const TrapOutcome& x) {
  return "trapped " + std::to_string(x.trapped) + " flags " + std::to_string(x.flags) + " result " + Show(x.result);
}

// The flag the x87 traps on among those raised and unmasked: highest priority first.
uint8_t X87Trapped(uint8_t flags, uint16_t control_word) {
  const uint8_t trapping = flags & ~control_word & kAllFlags;
  for (uint8_t flag : {kInvalidFlag, kDenormalFlag, kZeroDivideFlag, kOverflowFlag, kUnderflowFlag, kInexactFlag}) {
    if ((trapping & flag) != 0) return flag;
  }
  return 0;
}

// The x87's status is read without waiting and cleared before anything else runs, so the
// pending exception is never delivered; a trapped result (re-biased, or not stored) is
// not compared, since the unit delivers none.
TrapOutcome X87Trapping(TrappingOp op, uint16_t control_word, Extended a, Extended b) {
  X87Bytes in_a = ToX87(a), in_b = ToX87(b), out{};
  uint64_t double_out = 0;
  uint16_t status = 0;
  switch (op) {
#define SPHERE_X87_TRAPPING(instruction)                                                                \
  asm volatile("fninit\n\tfldcw %[cw]\n\tfldt %[b]\n\tfldt %[a]\n\t" instruction                          \
               " %%st(1), %%st\n\tfnstsw %[sw]\n\tfnclex\n\tfstpt %[out]\n\tfninit"                          \
               : [out] "=m"(out), [sw] "=m"(status) : [a] "m"(in_a), [b] "m"(in_b), [cw] "m"(control_word))
    case TrappingOp::kAdd: SPHERE_X87_TRAPPING("fadd"); break;
    case TrappingOp::kSub: SPHERE_X87_TRAPPING("fsub"); break;
    case TrappingOp::kMul: SPHERE_X87_TRAPPING("fmul"); break;
    case TrappingOp::kDiv: SPHERE_X87_TRAPPING("fdiv"); break;
#undef SPHERE_X87_TRAPPING
    case TrappingOp::kToDouble:
      asm volatile("fninit\n\tfldcw %[cw]\n\tfldt %[a]\n\tfstl %[out]\n\tfnstsw %[sw]\n\tfninit"
                   : [out] "=m"(double_out), [sw] "=m"(status) : [a] "m"(in_a), [cw] "m"(control_word));
      out = X87Bytes{double_out, 0, {0, 0, 0}};
      break;
  }
  const uint8_t flags = status & kFlagMask;
  const uint8_t trapped = X87Trapped(flags, control_word);
  return TrapOutcome{trapped, flags, trapped != 0 ? Extended{} : FromX87(out)};
}

TrapOutcome UnitTrapping(TrappingOp op, uint16_t control_word, Extended a, Extended b) {
  FloatingPointSetUp();
  ThisThreadUnit().control_word = control_word;
  Extended result;
  uint8_t trapped = 0;
  try {
    switch (op) {
      case TrappingOp::kAdd: result = Add(a, b); break;
      case TrappingOp::kSub: result = Subtract(a, b); break;
      case TrappingOp::kMul: result = Multiply(a, b); break;
      case TrappingOp::kDiv: result = Divide(a, b); break;
      case TrappingOp::kToDouble: result = Extended{std::bit_cast<uint64_t>(RoundToDouble(a)), 0}; break;
    }
  } catch (const FloatingPointFault& fault) {
    trapped = fault.flag;
    result = Extended{};
  }
  const TrapOutcome outcome{trapped, ThisThreadUnit().status_flags, result};
  FloatingPointSetUp();
  return outcome;
}

// Operands on a grid: significands that give exact, tied and inexact results, exponents
// that put the exact result a few places either side of where overflow and underflow
// begin (for a double: of the double's range), both signs.
TEST_F(X87ReferenceTest, TrappingOverflowAndUnderflowMatch) {
  if (!ReferenceShowsDenormals()) {
    GTEST_SKIP() << "this x87 is an emulator (it never raises the denormal-operand flag), and emulators "
                    "do not give the hardware's responses to unmasked exceptions";
  }
  const uint64_t significands[] = {0x8000000000000000, 0x8000000000000001, 0xC000000000000000, 0xFFFFFFFFFFFFFFFF,
                                   0xFFFFFFFFFFFFFFFE, 0x8000000000000400, 0xFFFFFFFFFFFFFC00, 0xAAAAAAAAAAAAAAAB};
  // Overflow unmasked (the system's control word), underflow unmasked, and every exception.
  const uint16_t control_words[] = {kSystemControlWord, 0x036F, 0x0300};
  const char* const names[] = {"add", "sub", "mul", "div", "to double"};
  for (const uint16_t control_word : control_words) {
    for (const TrappingOp op : {TrappingOp::kAdd, TrappingOp::kSub, TrappingOp::kMul, TrappingOp::kDiv, TrappingOp::kToDouble}) {
      const char* const name = names[static_cast<int>(op)];
      int cases = 0, differences = 0, overflows = 0, underflows = 0;
      const auto check = [&](Extended a, Extended b) {
        const TrapOutcome x87 = X87Trapping(op, control_word, a, b);
        const TrapOutcome ours = UnitTrapping(op, control_word, a, b);
        ++cases;
        overflows += (x87.flags & kOverflowFlag) != 0;
        underflows += (x87.flags & kUnderflowFlag) != 0;
        if (ours != x87 && differences++ == 0) {
          ADD_FAILURE() << name << " under " << control_word << " (" << Show(a) << ", " << Show(b) << "): x87 "
                        << Show(x87) << ", ours " << Show(ours);
        }
      };
      for (const uint64_t sa : significands) {
        for (const uint64_t sb : significands) {
          for (const bool na : {false, true}) {
            for (const bool nb : {false, true}) {
              for (int offset = -3; offset <= 3; ++offset) {
                if (op == TrappingOp::kToDouble) {
                  if (sb != significands[0] || nb) continue;
                  // Around 2^1024 and around the smallest denormal double, 2^-1074.
                  for (const int32_t edge : {0x43FF, 0x3BCD}) check(MakeExtended(na, edge + offset, sa), Extended{});
                  continue;
                }
                for (int32_t ea = 0x7FFC; ea <= 0x7FFE; ++ea) {  // near overflow
                  const int32_t eb = op == TrappingOp::kMul   ? 0x7FFF - ea + kExponentBias + offset
                                     : op == TrappingOp::kDiv ? ea - 0x7FFF + kExponentBias + offset
                                                              : ea + offset - 1;
                  if (eb <= 0x7FFE) check(MakeExtended(na, ea, sa), MakeExtended(nb, eb, sb));
                }
                for (int32_t ea = 1; ea <= 3; ++ea) {  // near underflow, the denormals among them
                  const int32_t eb = op == TrappingOp::kMul   ? 1 - ea + kExponentBias + offset - 2
                                     : op == TrappingOp::kDiv ? ea - 1 + kExponentBias - offset + 2
                                                              : ea + offset;
                  if (eb >= 1) check(MakeExtended(na, ea, sa), MakeExtended(nb, eb, sb));
                  if (eb == 0) check(MakeExtended(na, ea, sa), MakeExtended(nb, 0, sb >> 3));
                }
              }
            }
          }
        }
      }
      EXPECT_EQ(differences, 0) << name << " under " << control_word << " differs in " << differences << " of " << cases;
      // Proof that the grid reaches both edges; masked, a tiny sum is exact and raises nothing.
      EXPECT_GE(overflows, 50) << name << " under " << control_word;
      if ((op != TrappingOp::kAdd && op != TrappingOp::kSub) || (control_word & kUnderflowFlag) == 0) {
        EXPECT_GE(underflows, 50) << name << " under " << control_word;
      }
    }
  }
}

}  // namespace
}  // namespace sphere::fpu

#else

TEST(X87ReferenceTest, NeedsAnX87) { GTEST_SKIP() << "the host has no x87 unit to compare with"; }

#endif
