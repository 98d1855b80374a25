#include "run/main_routine.h"

#include <cmath>
#include <exception>
#include <string_view>

#include "record/record.h"
#include "records/failure.h"
#include "records/render.h"
#include "records/statement.h"
#include "run/driver.h"
#include "run/outcome.h"

namespace tolvan {
namespace {

constexpr int kConsole = 0;
constexpr int kNameFile = 4;

// The first word of a text split at blanks and commas, or nothing.
std::string first_word(std::string_view s) {
  std::size_t i = 0;
  auto sep = [](char c) { return c == ' ' || c == ',' || c == '\t'; };
  while (i < s.size() && sep(s[i])) ++i;
  std::size_t j = i;
  while (j < s.size() && !sep(s[j])) ++j;
  return std::string(s.substr(i, j - i));
}

// A blank name in the name file: the first word of the command line, else
// the name typed at the console prompt.
std::string name_from_user(const std::string& command_tail, rec::Units& io, std::FILE* in) {
  std::string word = first_word(command_tail);
  while (word.empty()) {
    rec::write<"(' File name missing or blank - Please enter name')">(io, kConsole);
    io.out(kConsole).raw("UNIT 5? ");
    std::string line;
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
      any = true;
      if (line.size() < 4096) line.push_back(static_cast<char>(c));
    }
    if (!any && c == EOF)
      throw rec::RunFailure(rec::kOperation, rec::kCodeEndOfFile, "CON",
                            "asking for the input data file name: the console input ended without one");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    word = first_word(line);
  }
  return word;
}

}  // namespace

int run_program(const std::string& command_tail, std::FILE* console_out, std::FILE* console_in) {
  rec::Units io;
  io.attach(kConsole, rec::OutUnit::console(console_out));
  DesignRecord d;
  std::string lines;
  int status = 0;
  try {
    rec::write<"(/' Analysis Program Running ...')">(io, kConsole);
    io.open_existing(kNameFile, "TOLVAN1N.DAT", "opening unit 4, the name file");
    Text<40> FNAME;
    rec::read<"(A40)">(io, kNameFile, FNAME);
    std::string name(rec::trim_name(FNAME.view()));
    if (name.empty()) name = name_from_user(command_tail, io, console_in);
    d.IN = 5;
    io.open_existing(d.IN, name, "opening unit 5, the input data file named in TOLVAN1N.DAT");
    d.IOUT = 6;
    io.open_new(d.IOUT, "TOLVAN1P.DAT", "creating unit 6, the report");
    d.ISUM = 7;
    io.open_new(d.ISUM, "TOLVAN1S.DAT", "creating unit 7, the summary file");
    d.ITRC = 8;
    io.open_new(d.ITRC, "TOLVAN1X.DAT", "creating unit 8, the trace file");
    DRIVER(d, io);
    io.flush_all();
    rec::write<"(' Stop - Program terminated.')">(io, kConsole);
  } catch (...) {
    const Outcome o = failure_outcome(std::current_exception());
    status = o.status;
    lines = o.lines;
  }
  if (status != 0) {
    mark_files(io, d, lines);
    try {
      io.out(kConsole).raw(lines);
    } catch (...) {
    }
  }
  io.close_all();
  return status;
}

int TOLVAN1A(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return run_program(tail, stdout, stdin);
}

}  // namespace tolvan
