// tolvan sweep: how the design and its life-cycle cost move when inputs
// move. A grid of one or two varied inputs, or a Monte Carlo of drawn ones
// over one problem or several alternatives with the same draws.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands/commands.h"
#include "app/commands/study_files.h"
#include "app/files/study_manifest.h"
#include "app/commands/sweep_options.h"
#include "app/core/visible.h"
#include "app/files/sweep_output.h"
#include "app/operations/load.h"
#include "app/operations/study.h"
#include "app/render/study_charts.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------------ grid

Exit run_grid(const SweepOptions& o) {
  // Loading keeps the order of the INPUT arguments and pairs each problem with the path as typed,
  // which the manifest below uses again.
  GridRequest request;
  for (const std::string& in : o.inputs) request.problems.push_back({in, load_problem(in)});
  // A single input has nothing to be a duplicate of, so the test runs only for alternatives.
  if (request.problems.size() > 1) refuse_same_alternative(o.inputs);
  request.vary = o.vary;
  request.control = {o.threads, !o.quiet, true, {}, {}};
  // The result is dereferenced unchecked, so o.units must already hold a name units_named knows;
  // the on_run action in add_sweep fills it in when the option is not given.
  const Units units = *units_named(o.units);
  CsvRows csv(o.dir, std::vector<fs::path>(o.inputs.begin(), o.inputs.end()),
              {"sweep.csv", "sweep.svg", kStudyManifest}, "sweep.csv", units);
  // The request holds only a pointer, so csv must outlive the run_grid call below.
  request.rows = &csv;
  // This picks the overload that takes a GridRequest; it is not a recursive call.
  const GridOutcome out = run_grid(request);
  // The chart and the manifest, then the table: the last file of the run.
  write_output(csv.folder(), "sweep.svg", grid_chart(out, units));
  std::vector<StudyInput> read;
  // The hash is the one kept with the loaded problem; the input is not opened again here, so the
  // manifest goes with what was solved.
  for (const StudyProblem& p : request.problems) read.push_back({p.input, p.loaded.sha256});
  write_output(csv.folder(), kStudyManifest,
               study_manifest("sweep", read, units, {{"vary", o.vary}}, {"sweep.csv", "sweep.svg"}));
  // An exception from either write_output above leaves the function before this call.
  csv.close();
  const PoolSummary& s = out.run;
  // s.done counts the failed variants too, hence the subtraction: with 12 variants, 9 done and 2
  // of them failed, it prints "7 of 12 variants solved, 2 failed".
  std::printf("%zu of %zu variants solved, %zu failed, in %.2f s on %s; wrote %s and %s\n", s.done - s.failed,
              out.variants, s.failed, s.seconds, threads_text(s.threads).c_str(),
              visible((fs::path(o.dir) / "sweep.csv").string()).c_str(),
              visible((fs::path(o.dir) / "sweep.svg").string()).c_str());
  // Tested before the failures, so an interrupted run returns Interrupted even when some of its
  // variants failed.
  if (s.interrupted) {
    std::printf("interrupted: the files hold the %zu variants done\n", s.done);
    return Exit::Interrupted;
  }
  return s.failed ? Exit::ProblemFailed : Exit::Ok;
}

// Chooses between the grid and the Monte Carlo by which options were given, and throws unless
// exactly one kind is present.
Exit run_sweep(const SweepOptions& o) {
  const bool grid = !o.vary.empty();
  // Either option alone selects the Monte Carlo: --samples 1000 without --dist goes on to
  // run_monte_carlo, whose check_samples gets both counts. --samples 0 without --dist counts as
  // not given, so beside --vary it still runs the grid.
  const bool mc = o.samples > 0 || !o.dist.empty();
  if (grid && mc)
    throw std::runtime_error("give either --vary (a grid) or --samples with --dist (a Monte Carlo), not both");
  if (!grid && !mc) throw std::runtime_error("give --vary (a grid) or --samples with --dist (a Monte Carlo)");
  return grid ? run_grid(o) : run_monte_carlo(o);
}

}  // namespace

void add_sweep(CLI::App& app, ExitStatus& status) {
  // Parsing fills these options after add_sweep has returned, so the action below holds a shared
  // copy of the pointer to keep them alive.
  auto o = std::make_shared<SweepOptions>();
  auto* cmd = app.add_subcommand(
      "sweep", "How the design and its life-cycle cost move with inputs: a grid of one or two inputs, or a Monte Carlo");
  // The order matters to a Monte Carlo: the cost differences are taken from the first alternative.
  cmd->add_option("INPUT", o->inputs,
                  "the problem (several are alternatives: the same grid, or the same draws, for each)")
      ->required();
  // One value per --vary keeps the option from swallowing the INPUT arguments after it, and
  // TakeAll gathers repeated ones instead of refusing them. A list such as NAME=1,2,3 stays one
  // string here.
  cmd->add_option("--vary", o->vary,
                  "NAME=FROM:TO:COUNT or NAME=v1,v2,...: an input by either name, GROWTH or growth_rate (tolvan inputs lists them; RMOD alone: a factor on every season's "
                  "modulus); one or two")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // No upper bound is passed to this check; the count goes to check_samples at the start of
  // run_monte_carlo.
  cmd->add_option("--samples", o->samples, "Monte Carlo: the number of samples (at most 10000000)")
      ->check(whole_number());
  // Each sample's draws are asked for by this seed and the sample's index, not by the thread that
  // solves it.
  cmd->add_option("--seed", o->seed, "Monte Carlo: the seed of the draws (0 to 18446744073709551615)")
      ->check(whole_number())->capture_default_str();
  // Repeats are gathered as for --vary; run_monte_carlo then parses them in order and checks each
  // new target against the earlier ones.
  cmd->add_option("--dist", o->dist,
                  "NAME=normal(mean,sd) | lognormal(median,sd_of_ln) | uniform(lo,hi) | triangular(lo,mode,hi); "
                  "NAME*=... multiplies each alternative's own value; several are independent")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // The option's pointer is kept because the action needs to know whether it was given at all.
  CLI::Option* units = add_units_option(
      cmd, o->units,
      "The units of the tables, charts and printed summary: customary or si (each figure the customary result "
      "converted, never a separate design); by default those the problems are written in (SI when every one is a "
      "TOML problem written in SI). --vary and --dist values are in the units the problems are written in (a "
      "--dist over alternatives of both systems in customary units)");
  cmd->add_option("-o,--output", o->dir, "the folder of the files written")->capture_default_str();
  add_pool_options(cmd, o->threads, o->quiet);
  cmd->footer(
      "A grid writes DIR/sweep.csv and DIR/sweep.svg; a Monte Carlo DIR/samples.csv, DIR/summary.csv and "
      "DIR/histogram.svg. A short summary goes to standard output. Every value of a --vary is checked against its "
      "columns before anything is solved. A grid's rows name the findings of the engineering review; its charts "
      "mark the unacceptable designs. A grid over several alternatives solves each variant of each (an input one "
      "of them does not have is left out of that one) and draws them on the same charts. A Monte Carlo's "
      "statistics and histograms are over each alternative's "
      "acceptable samples; the lowest cost is among the alternatives acceptable in a sample, with the share where "
      "none is; percentiles interpolate linearly between the sorted values (the p-th of n at (n - 1) p / 100). "
      "An absolute draw of an input the alternatives hold at different values is refused (draw it with NAME*=). "
      "Alternatives of different analysis periods are compared by their equivalent uniform annual costs.\n" +
      exit_statuses({{Exit::Ok, "every variant solved"},
                     {Exit::ProblemFailed, "some variant had a read or design failure or a value that does not fit"},
                     {Exit::Failure, "a usage or file error"},
                     {Exit::Interrupted, "stopped by Ctrl-C after the variants under way (the files hold those done)"}}));
  // The default units depend on the inputs, which are known only after parsing, so they are
  // settled here and not when the option is declared. This has to come before run_sweep, since
  // both kinds of run look up o.units.
  on_run(cmd, status, [o, units] {
    if (units->count() == 0) o->units = units_word(units_of_inputs(o->inputs, "sweep", "the tables and charts are"));
    return run_sweep(*o);
  });
}

}  // namespace tolvan::app
