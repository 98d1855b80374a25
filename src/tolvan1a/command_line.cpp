#include "tolvan1a/command_line.h"

#include <string_view>

#ifndef TOLVAN_VERSION
#define TOLVAN_VERSION "unknown"
#endif

namespace tolvan {
namespace {

constexpr const char* kUsage =
    "Usage: tolvan1a [INPUT]\n"
    "       tolvan1a --help | -h | --version\n"
    "\n"
    "Designs one new highway pavement, flexible or rigid, with the overlays it\n"
    "needs over the analysis period, and prices it over its life.\n"
    "\n"
    "In the directory it is run from, tolvan1a reads\n"
    "  TOLVAN1N.DAT  whose first line names the input data file (columns 1-40)\n"
    "  the input data file, 7 to 19 fixed-column records of one problem\n"
    "and writes, replacing older files of these names,\n"
    "  TOLVAN1P.DAT  the report\n"
    "  TOLVAN1S.DAT  the summary, in fixed columns\n"
    "  TOLVAN1X.DAT  the trace of the design steps\n"
    "Every line of these files ends with CR LF. When the first line of\n"
    "TOLVAN1N.DAT is blank, INPUT names the input data file; without it the\n"
    "program asks for the name.\n"
    "\n"
    "Exit status: 0 a normal end; 1 a file or record that cannot be read or\n"
    "written; 2 a design step without a result for the inputs; 3 a fault of the\n"
    "program.\n"
    "\n"
    "The README of the project (README.md) describes every input record, the\n"
    "output files and what to do about each failure message. The companion\n"
    "command tolvan runs many problems at once, checks how the columns of an\n"
    "input file are read and converts problems; see tolvan --help.\n";

}  // namespace

// The three options are whole words compared as they stand, not parsed: a
// command-line library costs more at the start of every run than the
// designs of a problem (its static objects and the standard streams were
// measured at about 150 microseconds, a run of the largest problem about
// 900), and any other text must reach the run untouched.
std::optional<std::string> command_line_reply(int argc, char** argv) {
  if (argc != 2) return std::nullopt;
  const std::string_view word = argv[1];
  if (word == "--help" || word == "-h") return std::string(kUsage);
  if (word == "--version") return std::string("tolvan1a " TOLVAN_VERSION "\n");
  return std::nullopt;
}

}  // namespace tolvan
