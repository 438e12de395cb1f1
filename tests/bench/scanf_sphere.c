/* The peer of the whole-run benchmark: the same dialogue with scanf and printf. */
#include <stdio.h>
int main(void) {
  double r = 0;
  int c;
  printf("zadejte r:");
  if (scanf("%lf", &r) != 1) return 1;
  while ((c = getchar()) != '\n' && c != EOF) {} /* the rest of the radius line */
  printf("polomer:%7.2f\r\nobjem je:%7.2f\r\npovrch je%7.2f\r\n", r, 4.0 / 3.0 * 3.141592653589793 * r * r * r,
         4.0 * 3.141592653589793 * r * r);
  while ((c = getchar()) != '\n' && c != EOF) {} /* the wait for Enter */
  return 0;
}
