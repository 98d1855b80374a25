#pragma once
#include <cstdio>
#include <string>

#include "run/outcome.h"

namespace tolvan {

// The main routine: start message, name file, run files, DRIVER, stop.
// Returns the process exit status: 0 after the stop message, non-zero after a
// failure message (1 a file or read failure, or a console that could not be
// written, 2 a design failure, 3 a fault of the program itself). The only
// word --help or -h prints the usage text, --version the version; both end
// with 0 and touch no file.
int TOLVAN1A(int argc, char** argv);

// The same, with the text of the command line after the program name and
// the console streams given. A console that cannot be written (a null
// console_out stands for a closed one) does not stop the run: afterwards
// console_err, when there is one, receives what the console could not show and
// a failure message saying so, and the exit status is 1 or that of the
// failure.
int run_program(const std::string& command_tail, std::FILE* console_out, std::FILE* console_in,
                std::FILE* console_err = nullptr);

}  // namespace tolvan
