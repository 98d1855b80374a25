// TOLVAN1A: the program's entry.
#include "run/main_routine.h"

int main(int argc, char** argv) { return tolvan::TOLVAN1A(argc, argv); }
