#pragma once
// End-to-end support: runs the real program in a scratch directory and
// compares files byte for byte.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvan::testing {

struct RunResult {
  int status = -1;                            // exit status of the program
  std::string console;                        // everything it wrote to standard output
  std::map<std::string, std::string> files;   // every file in the directory afterwards
  std::optional<std::string> file(const std::string& name) const;
};

// Runs the program in a fresh scratch directory holding `files` (name ->
// bytes), with `args` after the program name and `console_input` on standard
// input.
RunResult run_program(const std::map<std::string, std::string>& files,
                      const std::string& args = "", const std::string& console_input = "");

// The bytes of a file under tests/fixtures/ (or an absolute path).
std::string read_fixture(const std::string& relative);

// Compares two byte strings; on a difference, says the record (line) and
// column of the first differing byte and shows both lines with control
// characters made visible.
::testing::AssertionResult same_bytes(const std::string& expected, const std::string& actual);

// Lines ended by CR LF: joins the given lines, each followed by "\r\n".
std::string crlf(std::initializer_list<std::string> lines);

// The records of a text whose lines end with CR LF (a last line without CR
// LF included), and back: the first `count` records, each followed by CR LF.
std::vector<std::string> split_records(const std::string& text);
std::string join_records(const std::vector<std::string>& recs, std::size_t count = std::string::npos);

}  // namespace tolvan::testing
