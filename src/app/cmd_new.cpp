// tolvan new: a commented template problem of one shape, in the readable
// format, that runs as it stands: edit its values and run it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/commands.h"
#include "app/visible.h"
#include "app/toml_problem.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

// Registers the "new" subcommand and turns a built-in fixed-column problem into a commented TOML
// template. The table entry chosen by shape is parsed into an engine::Problem, rendered by
// toml_of, prefixed with a header, then sent to standard output or a file. Registration only binds
// options; the work happens when the parser runs the callback, which turns the outcome into an
// exit code in the shared Status. Each table entry pairs a shape word with its problem text,
// viewed in static string literals.
struct Template {
  std::string_view shape;
  // Column positions carry the meaning, so spaces must be kept when editing. In the analysis
  // entry, 2000020000 is two five-column values of 20000 with no blank between them.
  std::string_view fixed;  // the problem in fixed columns
};

// One problem of each shape (the example problems).
constexpr Template kTemplates[] = {
    {"flexible",
     "EX-F1\r\n"
     "FLEXIBLE PAVEMENT, THREE DESIGNED LAYERS, NO OVERLAY\r\n"
     "20-YEAR PERFORMANCE PERIOD EQUAL TO THE ANALYSIS PERIOD\r\n"
     "  20.   5.    2  12.  10.\r\n"
     " 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000\r\n"
     "\r\n"
     "D\r\n"
     "  95.  2.5   0.   0.   0.   0.   0.   0.\r\n"
     "F\r\n"
     "  20.  4.2   0.   500000.  50. 100.  .45\r\n"
     "ASPH CONC         0.  .44   400000.  1.0  60.  40.\r\n"
     "GRAN BASE         0.  .14    30000.  1.0  30.  20.\r\n"
     "GRAN SUBBAS       0.  .11    15000.  1.0  15.  10.\r\n"
     "                  0.   0.        0.   0.   0.   0.\r\n"
     "                  0.   0.        0.   0.   0.   0.\r\n"
     "        0.       20.       10.        5.     1000.\r\n"},
    {"rigid",
     "EX-R1\r\n"
     "RIGID PAVEMENT, JOINTED PLAIN CONCRETE ON GRANULAR SUBBASE\r\n"
     "20-YEAR PERFORMANCE PERIOD EQUAL TO THE ANALYSIS PERIOD\r\n"
     "  20.   5.    2  12.  10.\r\n"
     " 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000\r\n"
     "\r\n"
     "D\r\n"
     "  95.  2.5   0.   0.   0.   0.   0.   0.\r\n"
     "R\r\n"
     "  20.  4.5   0.   500000.  50. 100.  .35\r\n"
     "GRANULAR     6.    30000.       15.  10.\r\n"
     "JPCP        4000000. 650.       90.  30.\r\n"
     "  3.2  1.0   0.\r\n"
     "        0.       20.       10.        5.      800.\r\n"},
    {"flexible-overlay",
     "EX-F2\r\n"
     "FLEXIBLE PAVEMENT WITH TWO FLEXIBLE OVERLAYS\r\n"
     "INITIAL 10 YEARS, OVERLAYS 6 AND 4 YEARS, 2% GROWTH\r\n"
     "  20.   5.    2  12.  10.\r\n"
     " 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000\r\n"
     "\r\n"
     "D\r\n"
     "  90.  2.5   .5  40.  .08   .8  30.  2.5\r\n"
     "F\r\n"
     "  10.  4.2   2.   500000.  50. 100.  .45\r\n"
     "ASPH CONC         0.  .44   400000.  1.0  60.  40.\r\n"
     "GRAN BASE         0.  .14    30000.  1.0  30.  20.\r\n"
     "GRAN SUBBAS       0.  .11    15000.  1.0  15.  10.\r\n"
     "                  0.   0.        0.   0.   0.   0.\r\n"
     "                  0.   0.        0.   0.   0.   0.\r\n"
     "        0.       20.       10.        5.     1000.\r\n"
     "F\r\n"
     "   6.  4.2  .45ASPH CONC   .44  1.5\r\n"
     "       60.       30.        0.        5.        3.     1000.\r\n"},
    {"rigid-overlay",
     "EX-R2\r\n"
     "RIGID PAVEMENT WITH A BONDED RIGID OVERLAY\r\n"
     "30-YEAR ANALYSIS PERIOD, 20-YEAR INITIAL PERFORMANCE PERIOD\r\n"
     "  30.   5.    2  12.  10.\r\n"
     " 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000\r\n"
     "\r\n"
     "D\r\n"
     "  95.  2.5   0.   0.   0.   0.   0.   0.\r\n"
     "R\r\n"
     "  20.  4.5   0.   500000.  50. 100.  .35\r\n"
     "GRANULAR     6.    30000.       15.  10.\r\n"
     "JPCP        4000000. 650.       90.  30.\r\n"
     "  3.2  1.0   0.\r\n"
     "        0.       20.       10.        5.      800.\r\n"
     "R\r\n"
     "       4.5  .35BONDED       2.  4000000. 650.  3.2   2.  1.0   0.\r\n"
     "       90.       30.        0.        5.        3.      800.\r\n"},
    {"analysis",
     "EX-A1\r\n"
     "ANALYSIS ONLY: GENERAL INPUTS AND SEASONAL ROADBED MODULI\r\n"
     "FOUR-LANE DIVIDED HIGHWAY, MONTHLY MODULI\r\n"
     "  20.   5.    2  12.  10.\r\n"
     "2000020000 2500 4000 5000 6000 6000 6000 6000 6000 700015000\r\n"
     "\r\n"
     "A\r\n"},
};

struct NewOptions {
  std::string shape;
  std::string output;
  bool force = false;
};

// Both lines start with # to stay TOML comments, and the last newline keeps the rendered problem
// from joining them.
const char* const kHeader =
    "# A template problem: it runs as it stands (tolvan run FILE.toml). Change the values to yours;\n"
    "# `tolvan convert FILE.toml` writes the input data file that TOLVAN1A reads.\n";

// Returns 0 or throws. The whole text is built before the output is touched, so a failure in
// parsing or rendering leaves an existing file as it was.
int make_new(const NewOptions& o) {
  const Template* t = nullptr;
  for (const Template& x : kTemplates)
    if (x.shape == o.shape) t = &x;
  // The command line admits only shapes from the table, so getting here means a caller bypassed
  // that check.
  if (!t) throw std::logic_error("no template " + o.shape);
  const engine::Problem p = engine::Problem::read(std::string(t->fixed), o.shape + ".DAT");
  const std::string text = kHeader + toml_of(p);
  // Tested ahead of the extension rule, which "-" would fail.
  if (o.output == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  // The comparison is exact: road.toml passes, while road.TOML and road.toml.bak are refused.
  if (fs::path(o.output).extension() != ".toml")
    throw std::runtime_error(o.output + ": a template is a .toml problem (FILE.toml)");
  // With an error code, exists reports false instead of throwing, so a path that cannot be
  // examined goes on to fail at the open below.
  std::error_code ec;
  if (!o.force && fs::exists(o.output, ec))
    throw std::runtime_error(o.output + ": exists already (--force writes over it)");
  // Binary mode writes the line ends as they are in the text on every platform.
  std::ofstream out(o.output, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so the test after it catches a failed open, write or flush alike.
  out.close();
  if (!out) throw std::runtime_error(o.output + ": cannot be written");
  return 0;
}

}  // namespace

void add_new(CLI::App& app, Status& status) {
  // Parsing happens after this function returns, so the callback's shared copy keeps the bound
  // option fields alive. Status is held by reference and must outlive the parse.
  auto opts = std::make_shared<NewOptions>();
  auto* cmd = app.add_subcommand("new", "Write a commented template problem (.toml) of one shape that runs as it stands");
  std::vector<std::string> shapes;
  // A new table entry is accepted as SHAPE automatically, but the help text and footer list the
  // shapes by hand.
  for (const Template& t : kTemplates) shapes.emplace_back(t.shape);
  cmd->add_option("SHAPE", opts->shape, "flexible, rigid, flexible-overlay, rigid-overlay or analysis")
      ->required()
      ->check(CLI::IsMember(shapes));
  cmd->add_option("-o,--output", opts->output, "The template file (FILE.toml; - for standard output)")->required();
  cmd->add_flag("-f,--force", opts->force, "Write over an existing file");
  cmd->footer(
      "flexible: three designed layers; rigid: a slab on a subbase; flexible-overlay: a flexible pavement with "
      "flexible overlays; rigid-overlay: a rigid pavement with a bonded rigid overlay; analysis: the life-cycle "
      "cost alone.\nExit status: 0 written, 1 a usage or file error.");
  cmd->callback([opts, &status] {
    try {
      status.code = make_new(*opts);
    } catch (const std::exception& e) {
      // Catching here turns a refused path or failed write into a message and status 1 instead of
      // an exception leaving the parser.
      say_error("tolvan new", e.what());
      status.code = 1;
    }
  });
}

}  // namespace tolvan::app
