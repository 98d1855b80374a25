#include "run/main_routine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "record/record.h"
#include "records/failure.h"
#include "records/render.h"
#include "records/statement.h"
#include "run/command_line.h"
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
// the name typed at the console prompt. `origin` says which.
std::string name_from_user(const std::string& command_tail, rec::Units& io, std::FILE* in,
                           const char*& origin) {
  std::string word = first_word(command_tail);
  origin = "named on the command line";
  while (word.empty()) {
    origin = "typed at the console";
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
  if (std::isnan(value)) return "not a number";
  if (std::isinf(value)) return value > 0 ? "infinity" : "-infinity";
  std::string v;
  const real r = static_cast<real>(value);
  const bool fits = std::isfinite(r) && (value == 0 || r != 0);
  if (fits) {
    rec::put_E(v, r, 12, 5);
  } else {
    // value = fraction * 10**p with the fraction in [0.1, 1). The power of
    // ten is taken in two halves: 10**p alone has no finite value for p
    // beyond 4932, nor a normal one below -4931.
    long p = static_cast<long>(std::floor(std::log10(std::fabs(value)))) + 1;
    auto scaled = [&](long q) { return value / std::pow(10.0L, q / 2) / std::pow(10.0L, q - q / 2); };
    long double fraction = scaled(p);
    if (std::fabs(fraction) >= 1) fraction = scaled(++p);
    else if (std::fabs(fraction) < 0.1L) fraction = scaled(--p);
    rec::put_E(v, static_cast<real>(fraction), 12, 5);
    // The fraction may round up to 1: .10000E+01.
    const std::size_t e = v.find('E');
    if (e == std::string::npos || e + 2 >= v.size()) return "(no value)";
    const long own = (v[e + 1] == '-' ? -1 : 1) * std::strtol(v.c_str() + e + 2, nullptr, 10);
    const long exponent = own + p;
    v.erase(e);
    v += exponent < 0 ? "E-" : "E+";
    const std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (digits.size() < 2) v += '0';
    v += digits;
  }
  const std::size_t first = v.find_first_not_of(' ');
  return first == std::string::npos ? v : v.substr(first);
}

// A value as it was entered: at most 7 significant digits, without
// trailing zeros (150, 99.5).
std::string shortest(real v) {
  char buf[48];
  const int n = std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return std::string(buf, n > 0 && n < static_cast<int>(sizeof buf) ? static_cast<std::size_t>(n) : 0);
}

// The process exit status of a failure carried out of a run, with its
// console lines. Never throws: lines that cannot be made give way to a
// shorter message.
int failure_of(const std::exception_ptr& e, const DesignRecord& d, std::string& lines) noexcept {
  int status = 3;
  try {
    try {
      std::rethrow_exception(e);
    } catch (const rec::RunFailure& f) {
      status = 1;
      lines = rec::failure_lines(f);
    } catch (const DesignFailure& f) {
      status = 2;
      if (f.function == "ZRCALC" && f.inputs == "RELIAB") {
        // The reliability of a stage comes from the one entered.
        DesignFailure g = f;
        g.inputs += " = " + shortest(d.RELIAB) + " (the reliability entered)";
        lines = design_failure_lines(g);
      } else {
        lines = design_failure_lines(f);
      }
    } catch (const std::exception& x) {
      lines = "\r\n? Error: Program error: " + std::string(x.what()) +
              "\r\n  The run cannot go on; please report this problem with its input file\r\n";
    } catch (...) {
      lines = "\r\n? Error: Program error of an unknown kind"
              "\r\n  The run cannot go on; please report this problem with its input file\r\n";
    }
  } catch (...) {
    try {
      lines = "\r\n? Error\r\n";
    } catch (...) {
    }
  }
  return status;
}

// The current directory, for a message.
std::string current_directory() {
  std::string buf(4096, '\0');
  if (!::getcwd(buf.data(), buf.size())) return "the current directory (its path cannot be found)";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return rec::visible(buf);
}

}  // namespace

std::string design_failure_lines(const DesignFailure& f) noexcept {
  try {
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
  } catch (...) {
    return "\r\n? Error\r\n";
  }
}

int run_program(const std::string& command_tail, std::FILE* console_out, std::FILE* console_in,
                std::FILE* console_err) {
  rec::Units io;
  io.attach(kConsole, rec::OutUnit::console(console_out));
  DesignRecord d;
  std::string lines;
  int status = 0;
  try {
    rec::write<"(/' Analysis Program Running ...')">(io, kConsole);
    io.out(kConsole).flush();
    try {
      io.open_existing(kNameFile, "TOLVAN1N.DAT", "opening unit 4, the name file");
    } catch (rec::RunFailure& f) {
      // A run from the wrong directory is then obvious.
      if (f.kind == rec::kFileNotFound) f.where += ": looked in " + current_directory();
      throw;
    }
    Text<40> FNAME;
    rec::read<"(A40)">(io, kNameFile, FNAME);
    std::string name(rec::trim_name(FNAME.view()));
    const char* origin = "named in TOLVAN1N.DAT";
    if (name.empty()) name = name_from_user(command_tail, io, console_in, origin);
    d.IN = 5;
    io.open_existing(d.IN, name, std::string("opening unit 5, the input data file ") + origin);
    d.IOUT = 6;
    d.ISUM = 7;
    d.ITRC = 8;
    io.open_new({{d.IOUT, "TOLVAN1P.DAT", "creating unit 6, the report"},
                 {d.ISUM, "TOLVAN1S.DAT", "creating unit 7, the summary file"},
                 {d.ITRC, "TOLVAN1X.DAT", "creating unit 8, the trace file"}});
    DRIVER(d, io);
    io.flush_all();
    rec::write<"(' Stop - Program terminated.')">(io, kConsole);
    io.out(kConsole).flush();
  } catch (...) {
    status = failure_of(std::current_exception(), d, lines);
  }
  if (status != 0) {
    mark_files(io, d, lines);
    try {
      io.out(kConsole).raw(lines);
    } catch (...) {
    }
  }
  io.close_all();
  // A console that could not be written does not stop the design; the
  // message it could not show, and that it could not, go to standard error.
  int console_error = 0;
  try {
    console_error = io.out(kConsole).console_error();
  } catch (...) {
  }
  if (console_error != 0) {
    if (status == 0) status = 1;
    if (console_err) {
      std::string note;
      try {
        note = lines +
               rec::failure_lines(rec::system_failure(console_error, "CON", ""),
                                  "The console (standard output) could not be written; the run went "
                                  "on without it");
      } catch (...) {
      }
      std::fwrite(note.data(), 1, note.size(), console_err);
      std::fflush(console_err);
    }
  }
  return status;
}

int TOLVAN1A(int argc, char** argv) {
  if (const auto reply = command_line_reply(argc, argv)) {
    std::fwrite(reply->data(), 1, reply->size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  // A write beyond the file-size limit fails like one on a full device,
  // instead of ending the process without a word.
  ::signal(SIGXFSZ, SIG_IGN);
  // Likewise a console that is a pipe nobody reads any more: the design goes
  // on, and standard error says that the console could not be written.
  ::signal(SIGPIPE, SIG_IGN);
  // A standard stream that is closed gets a placeholder, so that no run
  // file takes its number: the console text would go into that file.
  bool open[3] = {true, true, true};
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      open[fd] = false;
      ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
  }
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return run_program(tail, open[1] ? stdout : nullptr, stdin, open[2] ? stderr : nullptr);
}

}  // namespace tolvan
