// The file and line of a test's call into a checking helper, so that a failure points at
// the test. std::source_location would say the same, but Debian 12's clang (14) cannot
// build libstdc++'s, which needs a builtin that came in clang 15; __builtin_FILE and
// __builtin_LINE, in a default argument, give the caller's place in GCC and clang alike.
#pragma once

namespace sphere::test {

struct CallSite {
  // Used as a helper's default argument: CallSite where = CallSite::Here().
  static constexpr CallSite Here(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return {file, line};
  }
  const char* file;
  int line;
};

}  // namespace sphere::test
