/* The floor of a reader held to 128-byte transfers: the reads of standard input and nothing else. */
#include <unistd.h>
int main(void) {
  char buf[128];
  while (read(0, buf, sizeof buf) > 0) {}
  return 0;
}
