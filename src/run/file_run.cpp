#include "run/file_run.h"

#include <unistd.h>

#include <string_view>

#include "design/record.h"
#include "notation/failure.h"
#include "notation/render.h"
#include "notation/statement.h"
#include "run/driver.h"
#include "run/memory_run.h"

namespace tolvan {
namespace {

constexpr int kNameFile = 4;

// The first word of a text split at blanks and commas, or nothing.
std::string first_word(std::string_view s) {
  // For example, " ,A.DAT B" skips two separators and yields "A.DAT"; a text of separators alone
  // yields an empty string.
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
    rec::write<"(' File name missing or blank - Please enter name')">(io, kConsoleUnit);
    io.out(kConsoleUnit).raw("UNIT 5? ");
    std::string line;
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
      any = true;
      // Characters past 4096 are still read but dropped, so the rest of an overlong line is not
      // taken for the next answer.
      if (line.size() < 4096) line.push_back(static_cast<char>(c));
    }
    // End of input after some characters still counts as an answer. With none it has to throw, or
    // the loop would go on prompting without end.
    if (!any && c == EOF)
      throw rec::RunFailure(rec::kOperation, rec::kCodeEndOfFile, "CON",
                            "asking for the input data file name: the console input ended without one");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    word = first_word(line);
  }
  return word;
}

// The current directory, for a message.
std::string current_directory() {
  std::string buf(4096, '\0');
  if (!::getcwd(buf.data(), buf.size())) return "the current directory (its path cannot be found)";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return rec::visible(buf);
}

}  // namespace

int run_program(const std::string& command_tail, std::FILE* console_out, std::FILE* console_in,
                std::FILE* console_err) {
  rec::Units io;
  io.attach(kConsoleUnit, rec::OutUnit::console(console_out));
  DesignRecord d;
  Strategy s;
  const RunEnd end = run_problem(d, s, io, [&] {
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
    d.IN = kInputUnit;
    io.open_existing(d.IN, name, std::string("opening unit 5, the input data file ") + origin);
    d.IOUT = kReportUnit;
    d.ISUM = kSummaryUnit;
    d.ITRC = kTraceUnit;
    io.open_new({{d.IOUT, "TOLVAN1P.DAT", "creating unit 6, the report"},
                 {d.ISUM, "TOLVAN1S.DAT", "creating unit 7, the summary file"},
                 {d.ITRC, "TOLVAN1X.DAT", "creating unit 8, the trace file"}});
    // The usual size of each text taken at once (as the engine's units in
    // memory take it): a text that grows by doubling touches about twice
    // its size of fresh memory, a page fault for each page.
    io.out(d.IOUT).reserve(12288);
    io.out(d.ISUM).reserve(512);
    io.out(d.ITRC).reserve(2048);
    read_from_start(d, io);
  });
  int status = end.status;
  io.close_all();
  int console_error = 0;
  try {
    console_error = io.out(kConsoleUnit).console_error();
  } catch (...) {
  }
  if (console_error != 0) {
    if (status == 0) status = 1;
    if (console_err) {
      std::string note;
      try {
        note = end.lines +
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

}  // namespace tolvan
