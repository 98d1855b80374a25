// tolvan optimise: the least-cost design among candidates. Every
// combination of the varied inputs (or, without --vary, every strategy of
// initial and first overlay periods) is solved on the workers; the
// candidate with the lowest objective wins, its input written as
// DIR/best.DAT with its three files in DIR/best/, every candidate ranked in
// DIR/candidates.csv and the objective drawn in DIR/optimise.svg.
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands/commands.h"
#include "app/core/visible.h"
#include "app/operations/load.h"
#include "app/operations/optimise.h"
#include "app/operations/toml_edit.h"
#include "app/operations/toml_problem.h"
#include "app/render/study_charts.h"
#include "app/commands/study_files.h"
#include "app/files/study_manifest.h"
#include "app/operations/study.h"
#include "app/operations/pool.h"
#include "app/files/sweep_output.h"
#include "app/core/table.h"
#include "app/core/si_results.h"
#include "app/operations/variants.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

// Values stay as typed until run_optimise reads them. The "customary" in units is only a starting
// value: without --units, the callback in add_optimise replaces it with the problem's own units.
struct OptimiseOptions {
  std::string input;
  std::vector<std::string> vary;
  std::string objective = "total";
  std::string dir = "optimise";
  unsigned threads = 0;
  bool quiet = false;
  std::vector<std::string> min, max;  // NAME=VALUE bounds on the thicknesses
  double round = 0;                   // the step the winner's designed thicknesses are rounded up to (in., mm in SI)
  std::string units = "customary";    // of the answer, candidates.csv and the chart; of --min, --max and --round
};

// A cost per area, "48.56 $/SY" or "58.08 $/m²".
std::string money(double customary, Units units) {
  // figure_in returns the converted value together with its unit, so the number and its label
  // cannot come from different systems.
  const Figure f = figure_in(customary, "$/SY", units);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f %s", f.value, f.unit.c_str());
  return buf;
}

// A thickness, "6.07 in." or "154.2 mm".
std::string thickness(float customary, Units units) {
  const Figure f = figure_in(customary, "in.", units);
  char buf[48];
  // One decimal in millimetres is enough: 0.01 in. is about 0.25 mm, so the SI text is no coarser
  // than the customary one.
  std::snprintf(buf, sizeof buf, units == Units::SI ? "%.1f %s" : "%.2f %s", f.value, f.unit.c_str());
  return buf;
}

// "layer 1 (ASPH CONC) 6.07 in., ...; overlay 1 (ASPH CONC) 3.42 in. in year 12"
std::string structure_text(const engine::Result& r, Units units) {
  // Despite its name, this gives the thickness in whichever units were asked for.
  auto inches = [units](float v) { return thickness(v, units); };
  std::string s;
  // The comma depends on s being empty, so whichever part comes first, a layer, a slab or an
  // overlay, starts the text without one.
  auto add = [&](const std::string& what) { s += (s.empty() ? "" : ", ") + what; };
  for (std::size_t k = 0; k < r.layers.size(); ++k)
    add("layer " + std::to_string(k + 1) + (r.layers[k].description.empty() ? "" : " (" + r.layers[k].description + ")") +
        " " + inches(r.layers[k].thickness));
  // Slab and subbase are read only for a rigid pavement. Layers and overlays need no such test, as
  // their loops do nothing when the lists are empty.
  if (r.shape.pavement == engine::Pavement::Rigid) {
    add("slab" + (r.slab_type.empty() ? "" : " (" + r.slab_type + ")") + " " + inches(r.slab_thickness));
    add("subbase" + (r.subbase_type.empty() ? "" : " (" + r.subbase_type + ")") + " " + inches(r.subbase_thickness));
  }
  for (std::size_t k = 0; k < r.overlays.size(); ++k)
    add("overlay " + std::to_string(k + 1) + (r.overlays[k].type.empty() ? "" : " (" + r.overlays[k].type + ")") + " " +
        inches(r.overlays[k].thickness) + " in year " + number_text(r.overlays[k].year_placed));
  return s;
}

std::string costs_text(const engine::Result& r, Units units) {
  return "total net present value " + money(r.costs.total, units) + ", initial construction " +
         money(r.costs.initial_construction, units);
}

// The candidates ranked: the part file's rows in the order of the ranking,
// a rank before each one ranked; the run's last file.
void write_ranked(const OutputFolder& folder, const CsvRows& part, const OptimiseOutcome& out) {
  const std::string part_name = part.path().filename().string();
  // Opened by name relative to the folder already held, so a folder renamed meanwhile does not
  // matter. O_NOFOLLOW makes the open fail if a symbolic link stands in the part file's place.
  const int in = ::openat(folder.fd(), part_name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) throw std::runtime_error("cannot read " + part.path().string());
  // Closes the descriptor on every way out, including the throws in the loop below.
  struct Closed {
    int fd;
    ~Closed() { ::close(fd); }
  } closed{in};
  CsvWriter csv(folder, "candidates.csv");
  std::vector<std::string> header = {"rank"};
  for (const auto& h : part.header()) header.push_back(h);
  csv.write(csv_line(header));
  // There is one offset more than there are rows: row i runs from offsets[i] up to offsets[i + 1].
  // With offsets 120, 160, 215, row 1 is the 55 bytes from 160.
  const std::vector<std::uint64_t>& offsets = part.offsets();
  std::string line;
  // r is the place in the ranking and i the candidate's index in the part file. Every index in
  // out.order must have its row there, which matters after an interrupted run.
  for (std::size_t r = 0; r < out.order.size(); ++r) {
    const std::size_t i = out.order[r];
    line.resize(offsets[i + 1] - offsets[i]);
    std::size_t got = 0;
    // pread may return fewer bytes than asked for, so reading goes on until the row is whole. A
    // return of 0, the end of the file, is an error too, because the offsets promise the bytes.
    while (got < line.size()) {
      const ssize_t n = ::pread(in, line.data() + got, line.size() - got, static_cast<off_t>(offsets[i] + got));
      if (n <= 0) throw std::runtime_error("cannot read " + part.path().string());
      got += static_cast<std::size_t>(n);
    }
    // A candidate that is not ranked gets an empty first cell, which keeps its columns in line
    // with the header. Ranks run 1, 2, 3 without gaps as long as out.order puts the ranked
    // candidates first.
    csv.write(out.scores[i].ok ? std::to_string(r + 1) + "," : std::string(","));
    // The row is copied byte for byte with no line end added, so the span between two offsets has
    // to include it.
    csv.write(line);
  }
  csv.commit_last(folder);
}

// No winner: what failed and what is not ranked, and the input as given.
// A best.DAT and best/ left from an earlier run would pass for this one's:
// their files were removed at the start, and the folder goes now.
void remove_best(const OutputFolder& folder) {
  // AT_REMOVEDIR removes only an empty folder, so a best/ that still holds other files stays.
  // ENOTDIR means the name belongs to something else, such as a file or a link, which is then
  // unlinked as one.
  if (::unlinkat(folder.fd(), "best", AT_REMOVEDIR) != 0 && errno == ENOTDIR) ::unlinkat(folder.fd(), "best", 0);
}

// Only prints and picks the exit status; the files have been written by then. An interrupted run
// returns Interrupted even though no candidate won.
Exit no_winner(const fs::path& dir, const OptimiseOutcome& out, Units units) {
  const engine::Result& given = out.given;
  const std::string& given_line = out.given_line;
  const std::size_t done = out.run.done, failed = out.run.failed;
  // A nonzero unranked means some candidates did solve but were unacceptable or out of bounds, so
  // the message must not say that all of them failed.
  if (out.unranked)
    std::printf("no candidate can be ranked: of the %zu, %zu had a read or design failure and %zu are unacceptable "
                "or outside the bounds (see %s)\n",
                done, failed, out.unranked, visible((dir / "candidates.csv").string()).c_str());
  else
    std::printf("no candidate solved: every one of the %zu had a read or design failure (see %s)\n", done,
                visible((dir / "candidates.csv").string()).c_str());
  if (given.status == engine::Status::Ok) std::printf("%s: %s\n", given_line.c_str(), costs_text(given, units).c_str());
  else std::printf("%s: %s\n", given_line.c_str(), status_text(given.status).c_str());
  std::printf("wrote %s and %s\n", visible((dir / "candidates.csv").string()).c_str(),
              visible((dir / "optimise.svg").string()).c_str());
  return out.run.interrupted ? Exit::Interrupted : Exit::ProblemFailed;
}

// The input as given against the winner.
void compare_given(const engine::Result& given, const std::string& given_line, float least, Objective objective,
                   Units units) {
  // An input that did not solve has no costs to set against the winner, so its status and message
  // are printed instead.
  if (given.status != engine::Status::Ok) {
    std::printf("%s: %s, %s\n", given_line.c_str(), status_text(given.status).c_str(), visible(given.message).c_str());
    return;
  }
  std::printf("%s: %s\n", given_line.c_str(), costs_text(given, units).c_str());
  if (given.unacceptable()) std::printf("  the input as given is unacceptable (%s)\n", finding_codes_text(given).c_str());
  // Taken with the same objective the candidates were ranked by, so that like is compared with
  // like.
  const float g = objective_of(given, objective);
  // Positive when the winner is cheaper. An input at 50.00 against a least of 48.56 saves 1.44,
  // printed as 2.9%.
  const double saved = static_cast<double>(g) - static_cast<double>(least);
  // Dividing by the magnitude keeps the sign of the share that of the saving even when the cost is
  // negative: -10 against -12 saves 2, or 20%. A cost of zero gives 0 instead of a division by
  // zero.
  const double share = g != 0 ? 100.0 * saved / std::fabs(static_cast<double>(g)) : 0.0;
  const std::string what = objective == Objective::Total ? "in total net present value" : "to build";
  // The input as given need not be among the candidates ranked, so it can also come out cheaper
  // than all of them. The last branch negates saved to print a positive amount.
  if (saved > 0)
    std::printf("  the least is %s (%.1f%%) cheaper %s than the input as given\n", money(saved, units).c_str(), share,
                what.c_str());
  else if (saved == 0)
    std::printf("  the input as given is as cheap as the least %s\n", what.c_str());
  else
    std::printf("  the input as given is %s cheaper %s than every candidate\n", money(-saved, units).c_str(),
                what.c_str());
}

// The winner: its input (best.DAT, and for a TOML input best.toml: the
// input's own text with the winning values changed where they stand), the
// three files TOLVAN1A writes for it, and the answer.
void write_winner_files(const OutputFolder& folder, const OptimiseOutcome& out, const fs::path& input,
                        const std::optional<TrafficCount>& count) {
  // The caller must have checked that a candidate won: best_problem is dereferenced here without a
  // test.
  write_output(folder, "best.DAT", out.best_problem->text());
  if (input.extension() == ".toml") {
    std::string toml;
    try {
      toml = edited_toml(read_file(input), *out.best_problem, count);
    } catch (const std::exception&) {
      // This fallback builds the TOML from the problem alone, so of the input's text only the
      // units carry over; its comments and layout do not.
      toml = toml_of(*out.best_problem, units_of_toml(read_file(input)));  // a shape the edit cannot follow
    }
    write_output(folder, "best.toml", toml);
  }
  // The winner is solved once more, from the same text that went into best.DAT, with the report
  // texts switched on. The three files in best/ therefore belong to exactly that input, not to
  // values held in memory.
  const engine::Result texts =
      engine::solve(engine::Problem::read(out.best_problem->text(), "best.DAT"), {.texts = true});
  const OutputFolder best = folder.within("best");
  write_output(best, "TOLVAN1P.DAT", texts.texts->report);
  write_output(best, "TOLVAN1S.DAT", texts.texts->summary);
  write_output(best, "TOLVAN1X.DAT", texts.texts->trace);
}

// Prints the answer only; write_winner_files has already written what the last line names.
// out.best must hold a candidate.
void write_winner(const OptimiseOptions& o, const OptimiseOutcome& out) {
  const Plan& plan = out.plan;
  const Objective objective = out.objective;
  const fs::path dir(o.dir);
  const Units units = *units_named(o.units);

  const std::string winning = candidate_values_text(plan, out.best->index);
  // The index counts from 0 and the printed number from 1, so index 0 is shown as candidate 1.
  std::printf("least %s: %s (candidate %zu)\n", objective_name(objective).c_str(), winning.c_str(),
              out.best->index + 1);
  std::printf("  %s\n", costs_text(out.best_result, units).c_str());
  std::printf("  %s\n", visible(structure_text(out.best_result, units)).c_str());
  if (!out.best_result.findings.empty())
    std::printf("  findings to review: %s\n", finding_codes_text(out.best_result).c_str());
  // The rounded thicknesses are stated beside the answer and go into no file. An empty text from
  // rounded_text leaves the line out.
  if (const std::string r = rounded_text(out.best_result, o.round, units); !r.empty())
    std::printf("  built in steps of %s %s (rounded up; the costs are for the designed thicknesses): %s\n",
                number_text(o.round).c_str(), std::string(unit_in("in.", units)).c_str(), r.c_str());
  // Without --vary the candidates are strategies of periods, not a grid the user laid out, so
  // there is no edge to warn about.
  if (!o.vary.empty())
    if (const std::string e = edge_notice(plan, out.best->index); !e.empty()) std::printf("%s\n", e.c_str());
  compare_given(out.given, out.given_line, out.best->objective, objective, units);
  // Uses the same extension test as write_winner_files, so best.toml is named only if it was
  // written. The text carries its own comma, because the format below prints it directly before
  // the next name.
  const std::string toml =
      fs::path(o.input).extension() == ".toml" ? visible((dir / "best.toml").string()) + ", " : std::string();
  std::printf("wrote %s, %s%s, %s and %s\n", visible((dir / "best.DAT").string()).c_str(), toml.c_str(),
              visible((dir / "best").string() + "/").c_str(), visible((dir / "candidates.csv").string()).c_str(),
              visible((dir / "optimise.svg").string()).c_str());
}

// Turns --min and --max into one list, the flag telling lower bounds (true) from upper ones, and
// checks --round on the way, so all the thickness options are refused or accepted together.
std::vector<Bound> bounds_of(const OptimiseOptions& o) {
  std::vector<Bound> b;
  const Units units = *units_named(o.units);
  for (const std::string& m : o.min) b.push_back(parse_bound(m, true, units));
  for (const std::string& m : o.max) b.push_back(parse_bound(m, false, units));
  // The isfinite test is needed for NaN, which is not below zero and would pass the first test.
  // Zero, the default, is let through.
  if (o.round < 0 || !std::isfinite(o.round))
    throw std::runtime_error("--round " + number_text(o.round) +
                             (units == Units::SI ? ": give a positive step in millimetres with --units si (10)"
                                                 : ": give a positive step in inches (0.5)"));
  return b;
}

// Checks the options, loads the problem, runs the candidates into the part file, then writes the
// chart, manifest and winner before the ranked table. The call to run_optimise further down takes
// an OptimiseRequest and is another overload, not a recursion.
Exit run_optimise(const OptimiseOptions& o) {
  // The objective and bounds are parsed before the problem is loaded, so a mistake in the options
  // is reported without reading the input.
  const Objective objective = parse_objective(o.objective);
  std::vector<Bound> bounds = bounds_of(o);
  OptimiseRequest request({o.input, load_problem(o.input)});
  request.objective = objective;
  request.bounds = std::move(bounds);
  request.vary = o.vary;
  request.control = {o.threads, !o.quiet, true, {}, {}};
  const Units units = *units_named(o.units);
  const fs::path dir(o.dir);
  // best.DAT may be the input itself (the natural step of refining a
  // winner): refused before anything is removed. The candidates go to a part
  // file in their order, then to candidates.csv in the order of the ranking.
  CsvRows part(dir, {fs::path(o.input)},
               {"candidates.csv", "candidates.csv.part", "optimise.svg", kStudyManifest, "best.DAT", "best.toml",
                "best/TOLVAN1P.DAT", "best/TOLVAN1S.DAT", "best/TOLVAN1X.DAT"},
               "candidates.csv.part", units, true);
  // The request keeps a plain pointer and the run adds its rows through it, so part has to outlive
  // the run.
  request.rows = &part;
  // The part file goes at the end, whether the run ends well or not.
  struct PartGoes {
    // Declared after part, so this is destroyed first, while the folder's descriptor is still
    // open. After a normal end the file has already been unlinked; the second attempt then fails
    // and its result is ignored.
    const CsvRows& part;
    ~PartGoes() {
      if (part.offsets().empty()) return;  // never begun: no file of this run
      ::unlinkat(part.folder().fd(), part.path().filename().c_str(), 0);
    }
  } part_goes{part};
  const OptimiseOutcome out = run_optimise(request);
  // The rows must all be in the file before write_ranked reads them back through a descriptor of
  // its own.
  part.close(false);
  const std::size_t done = out.done;
  // The chart, the manifest and the winner's files, then the table: the
  // last file of the run.
  const OutputFolder& folder = part.folder();
  write_output(folder, "optimise.svg", optimise_chart(out, units));
  // Records the input's hash, the options as typed and the counts planned and done. In a run cut
  // short, done is below candidates.
  write_output(folder, kStudyManifest,
               study_manifest("optimise", {{o.input, request.problem.loaded.sha256}}, units,
                              {{"vary", o.vary}, {"objective", o.objective}, {"min", o.min}, {"max", o.max},
                               {"round", o.round}, {"candidates", out.plan.size()}, {"done", done}},
                              {"candidates.csv", "optimise.svg", "best.DAT", "best/"}));
  if (out.best) write_winner_files(folder, out, o.input, request.problem.loaded.count);
  else remove_best(folder);
  write_ranked(folder, part, out);
  ::unlinkat(folder.fd(), part.path().filename().c_str(), 0);

  const Plan& plan = out.plan;
  // The number solved is what was done less what failed: 100 done with 3 failed prints 97 solved.
  // Solved candidates that were not ranked are still in that figure, which is why the next message
  // counts them apart.
  std::printf("%s: %zu candidates (%s), %zu solved, %zu failed, in %.2f s on %s\n", visible(o.input).c_str(),
              plan.size(), plan.description.c_str(), done - out.run.failed, out.run.failed, out.run.seconds,
              threads_text(out.run.threads).c_str());
  if (out.unranked)
    std::printf("%zu solved candidates are not ranked: unacceptable to the engineering review or outside the "
                "bounds (see their message)\n",
                out.unranked);
  if (out.run.interrupted)
    std::printf("interrupted: %zu of the %zu candidates were solved and are ranked\n", done, plan.size());
  // Has to come before write_winner, which dereferences out.best.
  if (!out.best) return no_winner(dir, out, units);
  write_winner(o, out);
  // An interrupted run can still have a winner, the best of the candidates done. Failed candidates
  // do not change the exit status once one has won.
  return out.run.interrupted ? Exit::Interrupted : Exit::Ok;
}

}  // namespace

void add_optimise(CLI::App& app, ExitStatus& status) {
  auto o = std::make_shared<OptimiseOptions>();
  auto* cmd = app.add_subcommand("optimise",
                                 "The least-cost design: every combination of the varied inputs (without --vary, how "
                                 "long the initial pavement and the first overlay serve) solved, the cheapest kept");
  cmd->add_option("INPUT", o->input, "the problem: an input data file (fixed columns) or a .toml problem")
      ->required();
  // Each --vary takes one value, so in "--vary GROWTH=1,2 road.toml" the file is still read as
  // INPUT. Repeats are gathered and multiply: 5 values of one input and 4 of another make 20
  // candidates.
  cmd->add_option("--vary", o->vary,
                  "NAME=FROM:TO:COUNT or NAME=v1,v2,...: an input by either name, GROWTH or growth_rate (tolvan inputs lists them; RMOD alone: a factor on every season's "
                  "modulus); several give every combination")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cmd->add_option("--objective", o->objective,
                  "what is minimised: total (the total net present value) or initial (the initial construction cost)")
      ->check(CLI::IsMember({"total", "initial"}))
      ->capture_default_str();
  cmd->add_option("--min", o->min,
                  "NAME=VALUE: rank only candidates whose thickness NAME (TH(1) to TH(5), THPCC, THSB, THFOV1, "
                  "THFOV2, THROV1) is at least VALUE in. (mm with --units si)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cmd->add_option("--max", o->max, "NAME=VALUE: rank only candidates whose thickness NAME is at most VALUE in. (mm with --units si)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cmd->add_option("--round", o->round,
                  "STEP: also state the winner's designed thicknesses rounded up to this step (in., e.g. 0.5; mm with "
                  "--units si, e.g. 10)");
  cmd->add_option("-o,--output", o->dir, "the folder of the files written")->capture_default_str();
  // The option itself is kept because the default "customary" in o->units cannot show whether the
  // user typed it; its count can.
  CLI::Option* units = add_units_option(
      cmd, o->units,
      "The units of the answer, candidates.csv and optimise.svg, and of --min, --max and --round: customary or si "
      "(each figure the customary result converted, never a separate design; best.DAT and best/ stay as TOLVAN1A "
      "reads and writes them); by default those the problem is written in (a TOML problem's units). --vary values "
      "are in the units the problem is written in");
  add_pool_options(cmd, o->threads, o->quiet);
  cmd->footer(
      "Ties go to the thinner initial structure, then the thinner overlays, then the earlier candidate. A "
      "candidate the engineering review finds unacceptable (a layer below zero, a layer the layers above leave "
      "unprotected, years of the analysis period unserved) or outside --min/--max is never ranked; its row says "
      "why. A winner on the edge of a --vary grid is said. At most 1,000,000 candidates.\n"
      "Writes DIR/best.DAT (the input with the winning values in their columns), DIR/best/ (what TOLVAN1A writes "
      "for it), DIR/candidates.csv (every candidate, ranked) and DIR/optimise.svg. The answer (the winning values, "
      "their costs and the input as given) goes to standard output.\n" +
      exit_statuses({{Exit::Ok, "a candidate won"},
                     {Exit::ProblemFailed, "every candidate failed"},
                     {Exit::Failure, "a usage or file error"},
                     {Exit::Interrupted, "stopped by Ctrl-C after the candidates under way (the files hold those done, the best of them written)"}}));
  on_run(cmd, status, [o, units] {
    // Runs after parsing, when count() is known. A count of 0 means --units was not given, so the
    // problem's own units are put in before run_optimise reads the options, including the bounds
    // and the step that depend on them.
    if (units->count() == 0) o->units = units_word(units_of_inputs({o->input}, "optimise", "the candidates are"));
    return run_optimise(*o);
  });
}

}  // namespace tolvan::app
