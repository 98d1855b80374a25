#include "run/main_routine.h"

#include <cmath>
#include <exception>
#include <string_view>

#include "record/record.h"
#include "records/failure.h"
#include "records/render.h"
#include "records/statement.h"
#include "run/driver.h"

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

// Appends the failure lines to the report and the trace, so that a reader of
// either file sees that the run stopped and why.
void mark_files(rec::Units& io, const DesignRecord& d, std::string_view lines) {
  for (int unit : {d.IOUT, d.ITRC}) {
    if (unit <= 0 || !io.is_open(unit)) continue;
    try {
      auto& u = io.out(unit);
      std::size_t start = 0;
      while (start < lines.size()) {
        const std::size_t end = lines.find("\r\n", start);
        u.record(lines.substr(start, end - start));
        start = end + 2;
      }
    } catch (...) {
    }
  }
}

// The value of a design failure in E form, without leading blanks. A value
// beyond the range of 32-bit reals (an intermediate result in extended
// precision, such as a power of ten that no real can hold) keeps its own
// decimal exponent: its fraction is rendered as a 32-bit real and the
// exponent is written in as many digits as it needs.
std::string failure_value(long double value) {
  std::string v;
  const real r = static_cast<real>(value);
  const bool fits = std::isfinite(r) && (value == 0 || r != 0);
  if (fits || !std::isfinite(value)) {
    rec::put_E(v, fits ? r : static_cast<real>(value), 12, 5);
  } else {
    const long double p = std::floor(std::log10(std::fabs(value))) + 1;
    rec::put_E(v, static_cast<real>(value / std::pow(10.0L, p)), 12, 5);
    const std::size_t e = v.find('E');
    const long exponent = std::stol(v.substr(e + 1)) + static_cast<long>(p);
    v.erase(e);
    v += exponent < 0 ? "E-" : "E+";
    std::string digits = rec::I(static_cast<integer>(exponent < 0 ? -exponent : exponent), 6);
    digits.erase(0, digits.find_first_not_of(' '));
    if (digits.size() < 2) v += '0';
    v += digits;
  }
  const std::size_t first = v.find_first_not_of(' ');
  return first == std::string::npos ? v : v.substr(first);
}

}  // namespace

std::string design_failure_lines(const DesignFailure& f) {
  std::string s = "\r\n? Error: Design error in ";
  s += f.function;
  if (!f.design.empty() && f.design != f.function) {
    s += ", called by ";
    s += f.design;
  }
  s += "\r\n  ";
  s += f.quantity;
  s += " = ";
  s += failure_value(f.value);
  s += ' ';
  s += f.condition;
  s += "\r\n  ";
  s += f.inputs.empty() ? "Check the inputs of the problem" : "Check " + f.inputs;
  s += "\r\n";
  return s;
}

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
  } catch (const rec::RunFailure& f) {
    lines = rec::failure_lines(f);
    status = 1;
  } catch (const DesignFailure& f) {
    lines = design_failure_lines(f);
    status = 2;
  } catch (const std::exception& e) {
    lines = "\r\n? Error: Program error: " + std::string(e.what()) +
            "\r\n  The run cannot go on; please report this problem with its input file\r\n";
    status = 3;
  } catch (...) {
    lines = "\r\n? Error: Program error of an unknown kind"
            "\r\n  The run cannot go on; please report this problem with its input file\r\n";
    status = 3;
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
