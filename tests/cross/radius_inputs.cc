// The standard inputs that the comparison with other targets feeds to every build of
// `sphere`: a fixed list of adversarial radius lines, then random ones, all from a fixed
// seed so that every run and every machine compares the same inputs.
//
// Nothing here uses floating point: every token is built from digits and integers, so
// the inputs do not depend on the host that makes them.
#include "tests/cross/radius_inputs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sphere::cross {

namespace {

using namespace std::string_literals;  // "\x00"s keeps its NUL byte

// SplitMix64: small, fixed, and the same on every compiler (unlike std distributions).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi], both included.
  int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
  bool OneIn(int n) { return Next() % static_cast<uint64_t>(n) == 0; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) { return items[Next() % items.size()]; }

 private:
  uint64_t state_;
};

std::string Digits(Random& random, int count, bool leading_nonzero) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    const int lo = (i == 0 && leading_nonzero) ? 1 : 0;
    s += static_cast<char>('0' + random.Between(lo, 9));
  }
  return s;
}

// A decimal token with `significant` digits whose value is about 10^magnitude, written
// in one of the forms the reader accepts: plain, with a point, or with an exponent part.
std::string NumberNear(Random& random, int significant, int magnitude) {
  const std::string digits = Digits(random, significant, true);
  const int point = random.Between(0, significant);  // digits before the point
  std::string mantissa = digits.substr(0, point) + "." + digits.substr(point);
  if (point == significant && random.OneIn(2)) mantissa.pop_back();  // no point at all
  if (point == 0 && random.OneIn(3)) mantissa = "0" + mantissa;
  const int exponent = magnitude - (point - 1);
  std::string token = mantissa;
  if (exponent != 0 || random.OneIn(4)) {
    token += random.OneIn(2) ? "e" : "E";
    if (exponent < 0) {
      token += "-";
    } else if (random.OneIn(3)) {
      token += "+";
    }
    std::string exponent_digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (random.OneIn(8)) exponent_digits = "00" + exponent_digits;  // leading zeros count for nothing
    token += exponent_digits;
  }
  return token;
}

std::string Signed(Random& random, std::string token) {
  switch (random.Between(0, 5)) {
    case 0: return "-" + token;
    case 1: return "+" + token;
    default: return token;
  }
}

// Changes one decimal digit of the mantissa (not of the exponent) by a small step, so a
// threshold token lands on either side of the threshold.
std::string NudgeLastMantissaDigits(Random& random, const std::string& token) {
  std::string s = token;
  const size_t end = s.find_first_of("eE");
  const size_t limit = end == std::string::npos ? s.size() : end;
  for (int step = random.Between(1, 3); step > 0; --step) {
    size_t at = limit;
    while (at > 0 && !(s[at - 1] >= '0' && s[at - 1] <= '9')) --at;
    if (at == 0) break;
    at -= static_cast<size_t>(random.Between(0, 2));
    if (!(s[at - 1] >= '0' && s[at - 1] <= '9')) continue;
    s[at - 1] = static_cast<char>('0' + random.Between(0, 9));
  }
  if (random.OneIn(3)) s.insert(limit, Digits(random, random.Between(1, 6), false));  // more digits
  return s;
}

// Well-formed tokens at the thresholds of reading, rounding to double, the formulas and
// the fixed/exponent notation switch.
const std::vector<std::string> kThresholds = {
    "3.5011360199783605E102", "3.5011360199783604E102", "3.5011360199783606E102",  // volume overflows
    "3.782272786141309E153",  "3.7822727861413089E153", "3.7822727861413091E153",  // surface overflows
    "1.7976931348623157e308", "1.7976931348623158e308", "1.797693134862315807e308",  // double max
    "1.18973149535723176502e4932", "1.1897314953572317650e4932", "1.18973149535723176508e4932",
    "1e4932", "9.99e4931", "1e4933", "0.1e4933", "10e4931", "1e5000", "1e5119", "0e5119",
    "1e5120", "0e5120", "1e5121", "-1e5120", "0.0001e5124", "10000e5116", "1e-5119", "1e-5120",
    "-1e-5120", "1e-5121", "1e-4950", "1e-4951", "3.6e-4951", "3.7e-4951", "1e-4940", "1e-5000",
    "-1e-6000", "4.9406564584124654e-324", "2.4703282292062328e-324", "2.4703282292062327e-324",
    "2.2250738585072009e-308", "2.2250738585072014e-308", "1e-320", "1e-400",
    "1329227995784915872903807060280344576", "1329227995784915872903807060280344575",  // 2^120
    "1329227995784915872903807060280344577", "1.329227995784915872903807060280344576e36",
    "6.8e11", "6.81e11", "10000000000000000", "9999999999999999", "1e16", "1e36", "1e37",
    "1e33", "1e400", "0.1", "2", "-1", "1000", "2.5", "5.", ".5", "5.e3", ".", ".e3", "e5", "-.",
    "-0", "+0", "1.5e3", "18446744073709551615", "18446744073709551616", "18446744073709551617",
    "9223372036854775807", "9223372036854775808", "99999999999999999999",
};

// Tokens the reader must reject.
const std::vector<std::string> kMalformed = {
    "+", "-", "E", "e", "1e", "1e+", "1e-", "$10", "1,5", "1_000", "abc", "0x10", "1.2.3", "--5",
    "inf", "nan", "Inf", "NaN", "12abc", "1e5x", "1ee5", "1e+-5", "+-1", "..", "1..", "1e1.5",
    "\xC3\xA9", "1\x80", "\xFF" "2", "2\xA0", "1e\x9F" "3", "\xE2\x82\xAC" "5",
};

const std::vector<std::string> kBlanksBefore = {
    "", "", "", " ", "  ", "\t", "\r\n", "\n", "\n\n", "\x00"s, "\x01\x1F ", "\r", " \t \n ",
};

const std::vector<std::string> kAfterToken = {
    "\r\n", "\n", "\r\n", "\n", "", " \r\n", "\t4\r\n", " junk\r\n", "\x00" "7\n"s, "\x1A",
};

const std::vector<std::string> kSecondLine = {"", "", "\r\n", "\n", "x\r\n", "\x1A" "9\n", "123"};

// One input: blanks, the token, what ends it, and perhaps a second line for the wait.
// Every draw is a statement of its own: the order of evaluating operands or arguments
// is unspecified, and a compiler may change it.
std::string Line(Random& random, const std::string& token) {
  std::string input = random.Pick(kBlanksBefore);
  input += token;
  input += random.Pick(kAfterToken);
  input += random.Pick(kSecondLine);
  return input;
}

// A malformed token made from a good one: a foreign byte put in, a sign doubled, or cut.
std::string Spoil(Random& random, std::string token) {
  const size_t at = token.empty() ? 0 : random.Next() % (token.size() + 1);
  switch (random.Between(0, 3)) {
    case 0: return token.insert(at, 1, static_cast<char>(random.Between(0x80, 0xFF)));
    case 1: return token.insert(at, 1, random.Pick(std::vector<char>{',', '_', 'x', '#', '.', '+', '-', 'E', '/'}));
    case 2: return (random.OneIn(2) ? "--"s : "-+"s) + token;
    default: return token + (random.OneIn(2) ? "e" : "e-");
  }
}

// The token kinds of the random part, with the share of each.
std::string RandomToken(Random& random) {
  const int kind = random.Between(0, 99);
  if (kind < 25) {
    // Radii whose fixed-notation fields show every digit: radius 1e16..2^120, volume and
    // surface in the same range, the last for radii about 1e5..1e12 and 3e7..3e17.
    const int magnitude = random.Pick(std::vector<int>{5, 6, 8, 10, 11, 12, 16, 17, 20, 25, 30, 35, 36});
    return Signed(random, NumberNear(random, random.Between(1, 21), magnitude));
  }
  if (kind < 45) {
    // Any magnitude a double holds, and a little beyond.
    const int significant = random.Between(1, 25);
    return Signed(random, NumberNear(random, significant, random.Between(-330, 310)));
  }
  if (kind < 55) return Signed(random, NudgeLastMantissaDigits(random, random.Pick(kThresholds)));
  if (kind < 62) {
    // Extended-only range: read, then overflow at the store to double or flush to zero.
    const int magnitude = random.OneIn(2) ? random.Between(4925, 4933) : random.Between(-4960, -4930);
    return Signed(random, NumberNear(random, random.Between(1, 22), magnitude));
  }
  if (kind < 68) {
    // Decimal exponents at the clamps of the power-of-ten scaling.
    const int exponent = random.Pick(std::vector<int>{5119, 5120, 5121, -5119, -5120, -5121, 4608, 4607, 512, 511});
    std::string mantissa = random.OneIn(3) ? "0" : Digits(random, random.Between(1, 4), true);
    return Signed(random, mantissa + (random.OneIn(2) ? "e" : "E") + std::to_string(exponent));
  }
  if (kind < 78) {
    // Long tokens: 19 to 21 digits (where the digit loop starts to round), up to 64
    // characters, and longer ones that the reader cuts at the 64th.
    const int length = random.Pick(std::vector<int>{19, 20, 21, 22, 30, 40, 63, 64, 65, 66, 80});
    std::string token = Digits(random, length, true);
    if (random.OneIn(2)) token.insert(static_cast<size_t>(random.Between(1, length - 1)), ".");
    if (random.OneIn(3)) token += "e-" + std::to_string(random.Between(0, 40));
    if (random.OneIn(4) && token.size() >= 64) token = token.substr(0, 64) + "x";
    return token;
  }
  if (kind < 82) return "1e" + std::string(static_cast<size_t>(random.Between(4, 62)), '9');
  if (kind < 92) return random.Pick(kMalformed);
  const int significant = random.Between(1, 12);
  return Spoil(random, NumberNear(random, significant, random.Between(-20, 40)));
}

// Inputs that are not a token on a line: nothing, blanks only, an early end of input.
const std::vector<std::string> kWholeInputs = {
    "", "\r\n", "   \n\n\t", "\x1A", "\x1A" "5\n", "\x00\x00"s, "2", "2\r\n\r\n",
    std::string(64, '1') + "\n", std::string(64, '1') + "0\n", "1" + std::string(63, '0') + "x\n",
    "3\t4\n", "42\x00\n"s,
};

}  // namespace

std::vector<std::string> RadiusInputs(int count) {
  Random random(0x5EED5A7E);
  std::vector<std::string> inputs = kWholeInputs;
  for (const std::string& token : kThresholds) {
    inputs.push_back(token + "\r\n");
    inputs.push_back("-" + token + "\n");
  }
  for (const std::string& token : kMalformed) inputs.push_back(token + "\r\n");
  while (static_cast<int>(inputs.size()) < count) inputs.push_back(Line(random, RandomToken(random)));
  inputs.resize(static_cast<size_t>(count));
  return inputs;
}

}  // namespace sphere::cross
