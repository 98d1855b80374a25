#pragma once
// Text shown on a terminal: file names and messages may hold any bytes (a
// name with an escape sequence, a file of binary data), and none of them may
// reach the terminal raw.
#include <cstdio>
#include <string>
#include <string_view>

namespace tolvan::app {

// The text with every control character (C0, DEL and the C1 controls as
// UTF-8) written as ^X or \xNN and every byte that is not part of valid
// UTF-8 as \xNN; a line end stays one when `keep_line_ends` (a message of
// several lines), else it is shown as \n too.
std::string visible(std::string_view text, bool keep_line_ends = true);

// Writes "PREFIX: MESSAGE\n" to standard error with the message made visible.
void say_error(const char* prefix, std::string_view message);

}  // namespace tolvan::app
