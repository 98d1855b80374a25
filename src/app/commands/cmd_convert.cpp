// tolvan convert: an input data file in fixed columns to a readable .toml
// problem and back, the direction given by the extensions.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/commands/commands.h"
#include "app/files/output.h"
#include "app/core/visible.h"
#include "app/operations/load.h"
#include "app/operations/grid.h"
#include "app/operations/toml_problem.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

// Picks one of three conversions from the file extensions: TOML to TOML in chosen units, TOML to
// fixed columns, or fixed columns to TOML. Each route builds the complete output text in memory
// and only then calls write_converted, so a problem that cannot be converted leaves no output
// behind. write_converted holds the overwrite rule for all three. A traffic count behind a TOML
// problem's ESAL0 survives only as a comment in the rewritten TOML.
struct ConvertOptions {
  std::string input;
  std::string output;
  bool force = false;
  std::string units;  // empty: customary
};

// The match is exact and case-sensitive, so .TOML does not count. Neither an empty path nor "-"
// has an extension, so both give false.
bool is_toml(const fs::path& p) { return p.extension() == ".toml"; }
bool is_fixed(const fs::path& p) { return p.extension() == ".DAT" || p.extension() == ".dat"; }

// The converted problem, never over its own input; an existing file only
// with --force.
void write_converted(const fs::path& input, const std::string& path, const std::string& bytes, bool force) {
  // lstat looks at the link itself, so even a symbolic link that points nowhere counts as an
  // existing file and needs --force. Standard output, "-", is exempt.
  struct stat st {};
  if (!force && path != "-" && ::lstat(path.c_str(), &st) == 0)
    throw std::runtime_error(path + ": exists already (--force writes over it)");
  write_result(InputFiles({input}), path, bytes, "the converted problem");
}

// The TOML of a problem read from a TOML problem whose ESAL0 is worked out
// from a traffic count: esal0 with a comment giving its origin.
std::string with_count_origin(std::string toml, const TrafficCount& c, const std::string& from) {
  // The leading newline makes the search match only a key at the start of a line, not the same
  // letters within a comment or a longer key.
  const std::size_t at = toml.find("\nesal0 = ");
  if (at == std::string::npos) return toml;
  // Inserting at + 1 keeps the newline before the comment, which therefore stands on its own line
  // directly above esal0. The factors are written out as text; nothing is computed here.
  return toml.insert(at + 1, "# esal0 worked out in " + from + " from the traffic count: aadt " + number_text(c.aadt) +
                                 " x truck_percent " + number_text(c.truck_percent) + "/100 x truck_factor " +
                                 number_text(c.truck_factor) + " x days_per_year " + number_text(c.days_per_year) +
                                 "\n");
}

// The same for ESAL0 settled on axle traffic: its origin, the rounds and the
// structure it settled at.
std::string axle_origin(const AxleLoads& a, engine::Pavement pavement, const std::string& from) {
  return "esal0 worked out in " + from + " from the axle groups of " + a.traffic.source + ", " +
         settling_text(pavement, a.settling);
}

std::string with_axle_origin(std::string toml, const AxleLoads& a, engine::Pavement pavement,
                             const std::string& from) {
  const std::size_t at = toml.find("\nesal0 = ");
  if (at == std::string::npos) return toml;
  return toml.insert(at + 1, "# " + axle_origin(a, pavement, from) + "\n");
}

Exit convert(const ConvertOptions& o) {
  const fs::path in(o.input);
  std::string out = o.output;
  const Units units = o.units.empty() ? Units::Customary : *units_named(o.units);
  if (is_toml(in) && is_toml(out) && !o.units.empty()) {
    // A TOML problem in the other units.
    const Loaded l = load_problem(in);
    std::string toml = toml_of(l.problem, units);
    if (l.count) toml = with_count_origin(std::move(toml), *l.count, in.filename().string());
    if (l.section) toml = with_section(std::move(toml), *l.section, units);
    if (l.axles) toml = with_axle_origin(std::move(toml), *l.axles, l.problem.shape().pavement, in.filename().string());
    write_converted(in, out, toml, o.force);
    return Exit::Ok;
  }
  if (is_toml(in)) {
    if (out.empty()) out = (in.parent_path() / in.stem()).string() + ".DAT";
    if (out != "-" && !is_fixed(out))
      throw std::runtime_error(out + ": a .toml problem converts to an input data file (.DAT or .dat), or to a .toml "
                               "problem in the units of --units");
    const Loaded l = load_problem(in);
    write_converted(in, out, l.problem.text(), o.force);
    // The fixed columns hold no comment: the origin of an ESAL0 settled on
    // axle traffic is said here.
    if (l.axles)
      say_error("tolvan convert", o.input + ": ESAL0 " + stored_text(l.axles->settling.stored) +
                                      " from the axle groups of " + l.axles->traffic.source + ", " +
                                      settling_text(l.problem.shape().pavement, l.axles->settling));
    return Exit::Ok;
  }
  if (!is_fixed(in))
    throw std::runtime_error(o.input + ": give an input data file (.DAT, .dat) or a .toml problem");
  if (out.empty()) out = (in.parent_path() / in.stem()).string() + ".toml";
  if (out != "-" && !is_toml(out))
    throw std::runtime_error(out + ": an input data file converts to a .toml problem");
  const Loaded l = load_problem(in);
  std::string toml;
  try {
    toml = toml_of(l.problem, units);
  } catch (const std::exception& e) {
    throw std::runtime_error(o.input + ": " + e.what());
  }
  if (!l.note.empty()) say_error("tolvan convert", o.input + ": " + l.note);
  write_converted(in, out, toml, o.force);
  return Exit::Ok;
}

}  // namespace

void add_convert(CLI::App& app, ExitStatus& status) {
  // The callback shares ownership of the options, which parsing fills after this function has
  // returned.
  auto opts = std::make_shared<ConvertOptions>();
  auto* cmd = app.add_subcommand(
      "convert", "Convert an input data file (fixed columns) to a readable .toml problem, or a .toml problem back");
  cmd->add_option("INPUT", opts->input, "An input data file (.DAT, .dat) or a .toml problem")->required();
  cmd->add_option("-o,--output", opts->output,
                  "The converted file (default: INPUT with the other extension; - for standard output)");
  cmd->add_flag("-f,--force", opts->force, "Write over an existing output file");
  add_units_option(cmd, opts->units,
                   "The units of a .toml problem written: customary (the default) or si");
  cmd->footer(
      "The direction follows the extensions: .DAT or .dat to .toml, .toml to .DAT, or .toml to .toml in other units "
      "(-o FILE.toml --units si). A problem converted to TOML "
      "and back runs in TOLVAN1A to the same files as the original.\n" +
      exit_statuses({{Exit::Ok, "converted"},
                     {Exit::Failure, "a usage or file error or a problem that cannot be converted (the message names the file, the line and the key)"}}));
  on_run(cmd, status, [opts] { return convert(*opts); });
}

}  // namespace tolvan::app
