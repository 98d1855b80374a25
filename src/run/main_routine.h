#pragma once
#include <cstdio>
#include <string>

#include "run/outcome.h"

namespace tolvan {

// The main routine: start message, name file, run files, DRIVER, stop.
// Returns the process exit status: 0 after the stop message, non-zero after a
// failure message (1 a file or read failure, 2 a design failure, 3 a fault
// of the program itself).
int TOLVAN1A(int argc, char** argv);

// The same, with the text of the command line after the program name and
// the console streams given.
int run_program(const std::string& command_tail, std::FILE* console_out, std::FILE* console_in);

}  // namespace tolvan
