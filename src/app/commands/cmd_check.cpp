// tolvan check: reads input data files exactly as TOLVAN1A would and shows,
// record by record, what it reads; warns of what it reads otherwise than the
// file seems to say, and gives TOLVAN1A's own message when it would stop.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/operations/check.h"
#include "app/commands/commands.h"
#include "app/files/output.h"
#include "app/core/visible.h"
#include "app/files/inputs.h"
#include "app/operations/toml_problem.h"
#include "app/operations/input_names.h"
#include "app/core/traffic_counts.h"
#include "app/operations/measured.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

// Each input, of either kind, is brought to one fixed-column text, and that text is what
// check_text judges. The outcome then takes two ways: warnings and stop messages go to standard
// error file by file, while the listing gathers in one string shared by all files and is written
// once, after the last of them. add_check binds the command line to CheckOptions, check walks the
// files and folds their results into one exit status, and check_one does the work for one file.
struct CheckOptions {
  std::vector<std::string> inputs;
  std::string output;  // empty: standard output
  bool quiet = false;
};

void say(const std::string& s) { std::fputs(visible(s).c_str(), stderr); }

// Checks one file: Ok clean, Warnings warnings only, Failure TOLVAN1A stops reading it.
Exit check_one(const fs::path& path, std::string& listing, bool quiet) {
  const std::string name = path.filename().string();
  std::string bytes, toml;
  std::vector<std::string> context;  // what the problem says of itself, with the computations
  std::vector<TypedNumber> typed;    // the numbers as the TOML gives them
  std::optional<AxleLoads> axles;
  // The extension is compared case by case: a name ending in .TOML is read as fixed columns.
  if (path.extension() == ".toml") {
    // A readable problem is checked as the fixed-column file it stands for.
    toml = read_file(path);
    // The TOML text itself is kept in toml after parsing, because the warnings further down look
    // up their line and key in it.
    TomlProblem t = read_toml_problem(toml, path.string(), beside_file(path), &typed);
    const engine::Problem& p = t.problem;
    bytes = p.text();
    context = context_lines(p);
    // Moved out because t ends with this block, while the axle lines are written after check_text
    // has run.
    axles = std::move(t.axles);
  } else {
    bytes = read_file(path);
  }
  // For a fixed-column file typed is still empty here, so there are no typed numbers to hold
  // against the columns.
  const CheckReport r = check_text(bytes, name, typed);

  std::string head = path.string() + ": ";
  if (path.extension() == ".toml") head += "read as the fixed-column file it stands for; ";
  if (!r.note.empty()) head += r.note + "; ";
  head += r.failure ? "TOLVAN1A stops reading it at record " + std::to_string(r.failure_record)
                    : r.shape + ": " + std::to_string(r.records_needed) + " records needed";
  head += ", " + std::to_string(r.records_present) + " present\n";
  if (!quiet) {
    head += "Each record under a column ruler, then each field: name, columns, the text in those columns, the "
            "value read, its unit.\n";
    // A blank line parts one file's listing from the next; the first file gets none. The records
    // are listed even when reading stops early, but the computed lines below are left out then.
    listing += (listing.empty() ? "" : "\n") + head + check_listing(r);
    // ESAL0 is read back from the fixed-column bytes, so the count is shown beside the value the
    // columns hold and not the one typed.
    if (const auto count = count_of_toml(toml); count && !r.failure)
      for (const std::string& l : count_lines(*count, engine::Problem::read(bytes, name).value("ESAL0")))
        listing += l + "\n";
    if (!r.failure)
      for (const std::string& l : context) listing += l + "\n";
    if (axles && !r.failure) {
      const engine::Problem p = engine::Problem::read(bytes, name);
      for (const std::string& l : axle_lines(*axles, p.shape().pavement, p.value("PTDES"))) listing += l + "\n";
    }
  }

  for (std::size_t i = 0; i < r.warnings.size(); ++i) {
    // In a TOML problem, the line and key that give the input.
    const std::optional<TomlPlace> at = toml.empty() ? std::nullopt : place_in_toml(toml, r.warnings[i].field);
    if (at)
      say(path.string() + ":" + std::to_string(at->line) + ": warning " + std::to_string(i + 1) + ": " + at->where +
          " (" + r.warnings[i].field + "): " + r.warnings[i].text + "\n");
    else
      say(path.string() + ": warning " + std::to_string(i + 1) + ": " + r.warnings[i].line() + "\n");
  }
  // Tested after the warnings are printed, so those found before the stop are still seen, and
  // Failure outranks them in the result.
  if (r.failure) {
    // Read with CR LF line ends, the message is the one TOLVAN1A gives once the file is converted.
    say(path.string() + (r.note.empty() ? ": TOLVAN1A stops reading it with this message:\n"
                                        : ": with CR LF line ends, TOLVAN1A stops reading it with this message:\n") +
        *r.failure + "\n");
    return Exit::Failure;
  }
  if (r.warnings.empty()) {
    say(path.string() + ": no warnings\n");
    return Exit::Ok;
  }
  say(path.string() + ": " + std::to_string(r.warnings.size()) + (r.warnings.size() == 1 ? " warning\n" : " warnings\n"));
  return Exit::Flagged;
}

Exit check(const CheckOptions& o) {
  const std::vector<fs::path> files = expand_inputs(o.inputs);
  if (files.empty()) throw std::runtime_error("no problem files among the inputs");
  const InputFiles inputs(files);
  // Asked before the loop, so an output that is refused costs no checking.
  inputs.refuse(o.output, "the listing");
  std::string listing;
  Exit status = Exit::Ok;
  for (const fs::path& f : files) {
    // Starts as Failure so that a throw from check_one leaves it so: one unreadable file is
    // reported and counted, and the files after it are still checked.
    Exit s = Exit::Failure;
    try {
      s = check_one(f, listing, o.quiet);
    } catch (const std::exception& e) {
      say(std::string("tolvan check: ") + e.what() + "\n");
    }
    // The worst result wins whatever the order: Failure replaces anything, Flagged replaces only
    // Ok. Flagged, Failure, Flagged ends as Failure.
    if (s == Exit::Failure || (s == Exit::Flagged && status == Exit::Ok)) status = s;
  }
  // Reached even when some files failed, so the listings of the others are not lost.
  write_result(inputs, o.output.empty() ? "-" : o.output, listing, "the listing");
  return status;
}

}  // namespace

void add_check(CLI::App& app, ExitStatus& status) {
  // Shared because the callback runs after add_check has returned: the options write into these
  // fields during parsing, and the lambda's copy of the pointer keeps them alive.
  auto opts = std::make_shared<CheckOptions>();
  auto* cmd = app.add_subcommand(
      "check", "Read input data files exactly as TOLVAN1A would: every record under a column ruler with each "
               "field's name, columns, text, value and unit, and warnings of what reads otherwise than it looks");
  cmd->add_option("INPUT", opts->inputs,
                  "Input data files (fixed columns) or .toml problems (checked as the fixed-column file they "
                  "stand for); a folder stands for its *.DAT, *.dat and *.toml files and those of the folders inside it")
      ->required();
  cmd->add_option("-o,--output", opts->output, "Write the record listing to FILE instead of standard output");
  cmd->add_flag("-q,--quiet", opts->quiet, "Only the warnings and messages (on standard error), no listing");
  cmd->footer(
      "The listing goes to standard output; warnings, each naming the record, columns and field and what to do, "
      "and TOLVAN1A's message when it would stop reading, go to standard error. Warnings: lines that end in LF "
      "alone (TOLVAN1A fails on them; `tolvan run` and check read them as CR LF), digits followed by blanks "
      "in a line that goes on (the blanks read as zeros), tabs, a UTF-8 byte-order mark, a lower-case code, a "
      "value outside the typical range of its input, values read but not used, records after the last one the "
      "problem needs, a record missing; in a .toml problem, a number its columns hold more than 0.5 % off what "
      "is typed (too wide for them, or given in SI with more digits than they keep).\n" +
      exit_statuses({{Exit::Ok, "no warnings"},
                     {Exit::Flagged, "warnings only"},
                     {Exit::Failure, "TOLVAN1A would stop reading an input (or a usage or file error)"}}));
  on_run(cmd, status, [opts] { return check(*opts); });
}

}  // namespace tolvan::app
