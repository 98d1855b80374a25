// tolvan sweep, the Monte Carlo: drawn inputs over one problem or several
// alternatives with the same draws, their samples, summary and histogram.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands/commands.h"
#include "app/commands/study_files.h"
#include "app/files/study_manifest.h"
#include "app/commands/sweep_options.h"
#include "app/core/si_results.h"
#include "app/core/table.h"
#include "app/core/visible.h"
#include "app/files/sweep_output.h"
#include "app/operations/load.h"
#include "app/operations/study.h"
#include "app/render/study_charts.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

void print_alternative(const MonteCarloAlternative& alt, const MonteCarloOutcome& o, bool is_first, Units units) {
  const SampleCounts& c = alt.counts;
  const std::size_t done = o.done;
  const std::string money = std::string(unit_in("$/SY", units)), length = std::string(unit_in("in.", units));
  const double money_factor = figure_in(1, "$/SY", units).value;
  const Stats tnpv = scaled(alt.outputs.back(), money_factor);
  const Stats first = scaled(alt.outputs[alt.first_output], figure_in(1, "in.", units).value);
  const Stats difference = scaled(alt.difference, money_factor);
  std::printf("%s: of all %zu samples, %zu failed (%zu read, %zu design, %zu not fitting), %zu unacceptable, %zu "
              "acceptable\n",
              visible(alt.problem.input).c_str(), done, done - c.kinds[0], c.kinds[1], c.kinds[2], c.kinds[3],
              c.unacceptable, c.acceptable());
  if (tnpv.count)
    std::printf("  total net present value (%s) over the acceptable samples: mean %.2f, sd %.2f, 5%% %.2f, 50%% "
                "%.2f, 95%% %.2f\n",
                money.c_str(), tnpv.mean, tnpv.sd, tnpv.p5, tnpv.p50, tnpv.p95);
  if (first.count)
    std::printf("  %s thickness (%s) over the acceptable samples: mean %.2f, 5%% %.2f, 50%% %.2f, 95%% %.2f\n",
                visible(alt.first_name).c_str(), length.c_str(), first.mean, first.p5, first.p50, first.p95);
  if (o.alternatives.size() < 2) return;
  std::printf("  lowest %s among the acceptable alternatives in %.1f%% of all samples\n", o.compared_name.c_str(),
              done ? 100.0 * static_cast<double>(c.wins) / static_cast<double>(done) : 0.0);
  // An annual cost is money a year.
  const std::string per = money + (o.compared_name.find("annual") != std::string::npos ? " a year" : "");
  if (!is_first && difference.count)
    std::printf("  %s minus the first alternative's (%s) over the %zu samples where both are acceptable: mean %.2f, "
                "5%% %.2f, 50%% %.2f, 95%% %.2f\n",
                o.compared_name.c_str(), per.c_str(), difference.count, difference.mean, difference.p5, difference.p50,
                difference.p95);
}

}  // namespace

void refuse_same_alternative(const std::vector<std::string>& inputs) {
  std::vector<std::pair<std::string, std::pair<dev_t, ino_t>>> seen;
  for (const std::string& in : inputs) {
    struct stat st {};
    if (::stat(in.c_str(), &st) != 0) continue;  // said when it is read
    for (const auto& [name, id] : seen)
      if (id == std::pair{st.st_dev, st.st_ino})
        throw std::runtime_error(in + ": the same file as " + name + "; each alternative is given once");
    seen.push_back({in, {st.st_dev, st.st_ino}});
  }
}

Exit run_monte_carlo(const SweepOptions& o) {
  MonteCarloRequest request;
  request.dist = o.dist;
  request.samples = o.samples;
  request.seed = o.seed;
  request.control = {o.threads, !o.quiet, true, {}, {}};
  // The options first: a count or a --dist that cannot run is said before
  // any file is read.
  check_monte_carlo(request);
  refuse_same_alternative(o.inputs);
  for (const std::string& in : o.inputs) request.problems.push_back({in, load_problem(in)});
  const Units units = *units_named(o.units);
  const fs::path dir(o.dir);
  CsvRows csv(dir, std::vector<fs::path>(o.inputs.begin(), o.inputs.end()),
              {"samples.csv", "summary.csv", "histogram.svg", kStudyManifest}, "samples.csv", units);
  request.rows = &csv;
  const MonteCarloOutcome out = run_monte_carlo(request);
  if (out.annual)
    std::printf("warning: the alternatives' analysis periods differ: they are compared by their equivalent uniform "
                "annual costs (net present value times the capital recovery factor of the period and discount "
                "rate), not by their net present values\n");

  // The summary table, the short summary and the histograms of the samples done.
  CsvWriter sum(csv.folder(), "summary.csv");
  sum.write(csv_line(summary_header()));
  for (const SummaryRow& r : out.summary) sum.write(csv_line(summary_cells(r, units)));
  sum.close();
  for (std::size_t a = 0; a < out.alternatives.size(); ++a)
    print_alternative(out.alternatives[a], out, a == 0, units);
  const std::size_t done = out.done;
  if (out.alternatives.size() > 1)
    std::printf("no alternative acceptable in %.1f%% of the samples (the lowest-cost shares and this add to one)\n",
                done ? 100.0 * static_cast<double>(out.none_acceptable) / static_cast<double>(done) : 0.0);
  std::printf("the counts and shares (failed, acceptable, lowest cost) are of all samples; the statistics (mean, "
              "sd, percentiles) of each alternative's acceptable samples; %s\n",
              kPercentileDefinition);
  // The summary, the histograms and the manifest, then the samples: the
  // last file of the run.
  write_output(csv.folder(), "histogram.svg", monte_carlo_chart(out, units));
  std::vector<StudyInput> read;
  for (const StudyProblem& p : request.problems) read.push_back({p.input, p.loaded.sha256});
  write_output(csv.folder(), kStudyManifest,
               study_manifest("sweep", read, units,
                              {{"samples", o.samples}, {"seed", o.seed}, {"dist", o.dist}, {"done", done}},
                              {"samples.csv", "summary.csv", "histogram.svg"}));
  csv.close();
  const PoolSummary& s = out.run;
  std::printf("%zu samples in %.2f s on %s; wrote %s, %s and %s\n", done, s.seconds, threads_text(s.threads).c_str(),
              visible((dir / "samples.csv").string()).c_str(), visible((dir / "summary.csv").string()).c_str(),
              visible((dir / "histogram.svg").string()).c_str());
  if (s.interrupted) {
    std::printf("interrupted: the files hold the %zu samples done\n", done);
    return Exit::Interrupted;
  }
  return s.failed ? Exit::ProblemFailed : Exit::Ok;
}

}  // namespace tolvan::app
