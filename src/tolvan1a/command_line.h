#pragma once
#include <optional>
#include <string>

namespace tolvan {

// What the command line asks of the program instead of a run: the usage text
// for --help or -h, the version for --version, each the only word after the
// program name; the text ends with a line feed. Nothing for any other command
// line, whose first word keeps its meaning (the input data file when the name
// file's first line is blank).
std::optional<std::string> command_line_reply(int argc, char** argv);

}  // namespace tolvan
