#include "test_support/redirected_descriptor.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace sphere::test {

// saved_ is -1 when target was not open to begin with; the scope then ends with it closed.
RedirectedDescriptor::RedirectedDescriptor(int target, int source) : target_(target), saved_(dup(target)) {
  std::fflush(nullptr);
  if (source < 0) {
    close(target);
  } else if (dup2(source, target) < 0) {
    // A test that cannot set up its descriptors must not run against the runner's own.
    std::abort();
  }
}

RedirectedDescriptor::~RedirectedDescriptor() {
  if (saved_ < 0) {
    close(target_);
    return;
  }
  dup2(saved_, target_);
  close(saved_);
}

void PointStandardOutputAtAPipeWithoutReader() {
  int no_reader[2];
  if (pipe(no_reader) != 0) _exit(98);
  close(no_reader[0]);
  dup2(no_reader[1], STDOUT_FILENO);
}

}  // namespace sphere::test
