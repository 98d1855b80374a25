#pragma once
#include <cstdio>
#include <string>

namespace tolvan {

// TOLVAN1A's run in the current directory: the name file, the input data
// file it names and the three output files, with the text of the command
// line after the program name and the console streams given. Returns the
// process exit status: 0 after the stop message, non-zero after a failure
// message (1 a file or read failure, or a console that could not be written,
// 2 a design failure, 3 a fault of the program itself). A console that
// cannot be written (a null console_out stands for a closed one) does not
// stop the run: afterwards console_err, when there is one, receives what the
// console could not show and a failure message saying so.
int run_program(const std::string& command_tail, std::FILE* console_out, std::FILE* console_in,
                std::FILE* console_err = nullptr);

}  // namespace tolvan
