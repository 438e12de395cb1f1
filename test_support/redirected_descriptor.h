// Points a standard descriptor elsewhere for a scope, for tests on real descriptors.
#pragma once

namespace sphere::test {

// Saves target with dup, makes it a copy of source (or closes it when source is -1),
// and restores the saved descriptor when the scope ends.
class RedirectedDescriptor {
 public:
  // Flushes stdio first, so no output of the test runner lands in the redirected place.
  RedirectedDescriptor(int target, int source);
  // Puts the saved descriptor back.
  ~RedirectedDescriptor();
  RedirectedDescriptor(const RedirectedDescriptor&) = delete;
  RedirectedDescriptor& operator=(const RedirectedDescriptor&) = delete;

 private:
  int target_;
  int saved_;
};

// In a child about to end: makes standard output a pipe whose reader has gone, so that
// every write to it fails (with SIGPIPE ignored, as a broken pipe); _exit(98) when no pipe
// can be made.
void PointStandardOutputAtAPipeWithoutReader();

}  // namespace sphere::test
