// The entry point: the program takes no arguments and reads no environment.
#include "dialogue/program_run.h"

int main() { sphere::dialogue::RunProgram(); }
