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

// Writes "PREFIX: MESSAGE\n" to standard error with the message made
// visible, each line of it cut to kLongestMessageLine (cut_line).
void say_error(const char* prefix, std::string_view message);

// The longest line of a message shown whole: a value of megabytes given as
// an option is cut, not echoed.
inline constexpr std::size_t kLongestMessageLine = 400;

// The line, when longer than `most` bytes, cut there (at a character's start)
// with "... (N bytes in all)" after it.
std::string cut_line(std::string_view line, std::size_t most = kLongestMessageLine);

// The text as valid UTF-8: each byte that is not part of a valid sequence is
// replaced by U+FFFD, the replacement character, so that a title written in
// another encoding shows where it went wrong and keeps JSON, SVG and HTML
// well-formed.
std::string valid_utf8(std::string_view text);

// The length of the UTF-8 character at text[i] (1 for ASCII; no overlong
// form, no surrogate, nothing beyond U+10FFFF), or 0 when no valid
// character starts there.
std::size_t utf8_length(std::string_view text, std::size_t i);

// A CSV text cell that a spreadsheet would take for a formula (it begins
// with =, +, -, @, a tab or a carriage return) with ' before it; a number
// ("-1.5", "+3") stays as it is.
std::string spreadsheet_safe(std::string_view cell);

}  // namespace tolvan::app
