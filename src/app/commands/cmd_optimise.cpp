// tolvan optimise: the least-cost design among candidates. Every
// combination of the varied inputs (or, without --vary, every strategy of
// initial and first overlay periods) is solved on the workers; the
// candidate with the lowest objective wins, its input written as
// DIR/best.DAT with its three files in DIR/best/, every candidate ranked in
// DIR/candidates.csv and the objective drawn in DIR/optimise.svg.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands/commands.h"
#include "app/text/visible.h"
#include "app/files/inputs.h"
#include "app/operations/optimise.h"
#include "app/operations/pool.h"
#include "app/files/sweep_output.h"
#include "app/render/table.h"
#include "app/render/si_results.h"
#include "app/operations/variants.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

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

// The columns of candidates.csv after its rank, in customary units.
std::vector<std::string> candidate_header(const Plan& plan) {
  std::vector<std::string> header = {"candidate"};
  for (const Vary& v : plan.axes) header.push_back(v.target.column());
  for (const auto& h : result_header()) header.push_back(h);
  return header;
}

// A cost per area, "48.56 $/SY" or "58.08 $/m²".
std::string money(double customary, Units units) {
  const Figure f = figure_in(customary, "$/SY", units);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f %s", f.value, f.unit.c_str());
  return buf;
}

// A thickness, "6.07 in." or "154.2 mm".
std::string thickness(float customary, Units units) {
  const Figure f = figure_in(customary, "in.", units);
  char buf[48];
  std::snprintf(buf, sizeof buf, units == Units::SI ? "%.1f %s" : "%.2f %s", f.value, f.unit.c_str());
  return buf;
}

// "layer 1 (ASPH CONC) 6.07 in., ...; overlay 1 (ASPH CONC) 3.42 in. in year 12"
std::string structure_text(const engine::Result& r, Units units) {
  auto inches = [units](float v) { return thickness(v, units); };
  std::string s;
  auto add = [&](const std::string& what) { s += (s.empty() ? "" : ", ") + what; };
  for (std::size_t k = 0; k < r.layers.size(); ++k)
    add("layer " + std::to_string(k + 1) + (r.layers[k].description.empty() ? "" : " (" + r.layers[k].description + ")") +
        " " + inches(r.layers[k].thickness));
  if (r.shape.pavement == engine::Pavement::Rigid) {
    add("slab" + (r.slab_type.empty() ? "" : " (" + r.slab_type + ")") + " " + inches(r.slab_thickness));
    add("subbase" + (r.subbase_type.empty() ? "" : " (" + r.subbase_type + ")") + " " + inches(r.subbase_thickness));
  }
  for (std::size_t k = 0; k < r.overlays.size(); ++k)
    add("overlay " + std::to_string(k + 1) + (r.overlays[k].type.empty() ? "" : " (" + r.overlays[k].type + ")") + " " +
        inches(r.overlays[k].thickness) + " in year " + number_text(r.overlays[k].year_placed));
  return s;
}

// "PPFIP = 12, PPFOV1 = 8": the values a candidate writes.
std::string values_text(const Plan& plan, std::size_t i) {
  std::string s;
  for (std::size_t a = 0; a < plan.axes.size(); ++a) {
    const int k = plan.index(i, a);
    if (k < 0) continue;
    const Vary& v = plan.axes[a];
    s += (s.empty() ? "" : ", ") + v.target.name() + " = " + v.target.cell(v.stored[static_cast<std::size_t>(k)]);
  }
  return s;
}

// The same inputs as the problem given holds them.
std::string given_text(const Plan& plan, const engine::Problem& p) {
  std::string s;
  for (const Vary& v : plan.axes) {
    const Target& t = v.target;
    std::string value;
    if (t.is_factor()) value = "1";
    else if (t.is_part(p)) value = t.cell(p.value(t.name()));
    else continue;
    s += (s.empty() ? "" : ", ") + t.name() + " = " + value;
  }
  return s;
}

std::string costs_text(const engine::Result& r, Units units) {
  return "total net present value " + money(r.costs.total, units) + ", initial construction " +
         money(r.costs.initial_construction, units);
}

void write_bytes(const fs::path& path, const std::string& bytes) { write_text(path, bytes); }

// What the candidates left once all are solved.
struct Candidates {
  std::vector<Score> scores;
  std::vector<ChartPoint> points;
  std::vector<std::uint64_t> offsets;  // of each candidate's row in the part file
  std::optional<Score> best;
  std::optional<engine::Problem> best_problem;
  engine::Result best_result;
  std::optional<std::size_t> given_index;
  std::size_t unranked = 0;  // solved, but unacceptable or out of the bounds
  PoolSummary run;
};

// Whether candidate i writes the values the input holds already.
class GivenValues {
 public:
  GivenValues(const Plan& plan, const engine::Problem& base) : plan_(plan) {
    for (const Vary& v : plan.axes) {
      if (v.target.is_factor()) values_.emplace_back(1.0);
      else if (v.target.is_part(base)) values_.emplace_back(base.value(v.target.name()));
      else values_.emplace_back();
    }
  }
  bool is_given(std::size_t i) const {
    for (std::size_t a = 0; a < plan_.axes.size(); ++a) {
      const int k = plan_.index(i, a);
      if (k < 0 ? values_[a].has_value()
                : !values_[a] || plan_.axes[a].stored[static_cast<std::size_t>(k)] != *values_[a])
        return false;
    }
    return true;
  }

 private:
  const Plan& plan_;
  std::vector<std::optional<double>> values_;
};

// Solves every candidate, writing each one's row (without its rank) to the
// part file in order and keeping its score, its point and the best so far.
Candidates solve_candidates(const OptimiseOptions& o, const Loaded& loaded, const Plan& plan, Objective objective,
                         std::span<const Bound> bounds, CsvWriter& part) {
  const engine::Problem& base = loaded.problem;
  const std::size_t n = plan.size();
  Candidates out;
  out.scores.resize(n);
  out.points.resize(n);
  out.offsets.assign(n + 1, 0);
  const GivenValues given(plan, base);
  const std::size_t message_column = [] {
    const std::vector<std::string> h = result_header();
    return static_cast<std::size_t>(std::find(h.begin(), h.end(), "message") - h.begin());
  }();
  const Objective other = objective == Objective::Total ? Objective::Initial : Objective::Total;
  const std::vector<std::string> header = candidate_header(plan);
  const Units units = *units_named(o.units);
  auto consume = [&](std::size_t i, Variant& variant) {
    Variant* v = &variant;
    const Score s = score_of(i, *v, objective, bounds);
    out.scores[i] = s;
    out.points[i] = {s.ok, s.unbuildable, s.objective, s.ok ? objective_of(v->result, other) : 0.0f};
    std::vector<std::string> cells = {std::to_string(i + 1)};
    for (std::size_t a = 0; a < plan.axes.size(); ++a) {
      const int k = plan.index(i, a);
      cells.push_back(k < 0 ? "" : plan.axes[a].target.cell(plan.axes[a].stored[static_cast<std::size_t>(k)]));
    }
    const std::size_t first_result = cells.size();
    for (auto& c : variant_cells(o.input, *v, loaded.note)) cells.push_back(std::move(c));
    if (s.unbuildable) {
      std::string& m = cells[first_result + message_column];
      const std::optional<std::string> why = unbuildable(v->result);
      m += (m.empty() ? "" : "; ") + (why ? *why : *out_of_bounds(v->result, bounds));
      ++out.unranked;
    }
    const std::string line = csv_line(cells_in(header, std::move(cells), units));
    part.write(line);
    out.offsets[i + 1] = out.offsets[i] + line.size();
    if (!out.given_index && given.is_given(i)) out.given_index = i;
    if (s.ok && (!out.best || ranks_before(s, *out.best))) {
      out.best = s;
      out.best_problem = std::move(v->problem);
      out.best_result = std::move(v->result);
    }
  };
  out.run = solve_variants(
      base, n, [&](std::size_t i) { return plan.settings(i); }, consume, {o.threads, "candidates", !o.quiet}, {},
      loaded.axles ? &loaded.axles->traffic : nullptr);
  return out;
}

// The candidates ranked: the part file's rows in the order of the ranking,
// a rank before each one ranked. Returns each candidate's rank (0: none).
std::vector<std::size_t> write_ranked(const fs::path& dir, const fs::path& part_path, const Plan& plan,
                                      Candidates& out, Units units) {
  const std::size_t done = out.run.done;
  out.scores.resize(done);
  const std::vector<std::size_t> order = ranking(out.scores);
  std::vector<std::size_t> rank_of(done, 0);
  std::ifstream in(part_path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + part_path.string());
  CsvWriter csv(dir / "candidates.csv");
  std::vector<std::string> header = {"rank"};
  for (const auto& h : header_in(candidate_header(plan), units)) header.push_back(h);
  csv.write(csv_line(header));
  std::string line;
  for (std::size_t r = 0; r < order.size(); ++r) {
    const std::size_t i = order[r];
    rank_of[i] = r + 1;
    line.resize(out.offsets[i + 1] - out.offsets[i]);
    in.seekg(static_cast<std::streamoff>(out.offsets[i]));
    in.read(line.data(), static_cast<std::streamsize>(line.size()));
    if (!in) throw std::runtime_error("cannot read " + part_path.string());
    csv.write(out.scores[i].ok ? std::to_string(r + 1) + "," : std::string(","));
    csv.write(line);
  }
  csv.close();
  return rank_of;
}

// "input as given: RELIAB = 90 (candidate 2, rank 1)".
std::string given_line_of(const Plan& plan, const engine::Problem& base, const Candidates& out,
                          const std::vector<std::size_t>& rank_of) {
  std::string line = "input as given";
  if (const std::string g = given_text(plan, base); !g.empty()) line += ": " + g;
  if (!out.given_index) return line + " (not a candidate)";
  const std::size_t i = *out.given_index;
  line += " (candidate " + std::to_string(i + 1);
  if (i < out.run.done && out.scores[i].ok) line += ", rank " + std::to_string(rank_of[i]);
  return line + ")";
}

// No winner: what failed and what is not ranked, and the input as given.
Exit no_winner(const fs::path& dir, const Candidates& out, const engine::Result& given, const std::string& given_line,
               Units units) {
  // A best.DAT and best/ left from an earlier run would pass for this one's:
  // their files were removed at the start, and the folder goes now.
  std::error_code ec;
  fs::remove(dir / "best", ec);
  const std::size_t done = out.run.done, failed = out.run.failed;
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
  if (given.status != engine::Status::Ok) {
    std::printf("%s: %s, %s\n", given_line.c_str(), status_text(given.status).c_str(), visible(given.message).c_str());
    return;
  }
  std::printf("%s: %s\n", given_line.c_str(), costs_text(given, units).c_str());
  if (given.unacceptable()) std::printf("  the input as given is unacceptable (%s)\n", finding_codes_text(given).c_str());
  const float g = objective_of(given, objective);
  const double saved = static_cast<double>(g) - static_cast<double>(least);
  const double share = g != 0 ? 100.0 * saved / std::fabs(static_cast<double>(g)) : 0.0;
  const std::string what = objective == Objective::Total ? "in total net present value" : "to build";
  if (saved > 0)
    std::printf("  the least is %s (%.1f%%) cheaper %s than the input as given\n", money(saved, units).c_str(), share,
                what.c_str());
  else if (saved == 0)
    std::printf("  the input as given is as cheap as the least %s\n", what.c_str());
  else
    std::printf("  the input as given is %s cheaper %s than every candidate\n", money(-saved, units).c_str(),
                what.c_str());
}

// The winner: its input, the three files TOLVAN1A writes for it, and the answer.
void write_winner(const OptimiseOptions& o, const Plan& plan, Objective objective, const Candidates& out,
                  const engine::Result& given, const std::string& given_line) {
  const fs::path dir(o.dir);
  const Units units = *units_named(o.units);
  write_bytes(dir / "best.DAT", out.best_problem->text());
  const engine::Result texts =
      engine::solve(engine::Problem::read(out.best_problem->text(), "best.DAT"), {.texts = true});
  make_output_folder(dir / "best");
  write_bytes(dir / "best" / "TOLVAN1P.DAT", texts.texts->report);
  write_bytes(dir / "best" / "TOLVAN1S.DAT", texts.texts->summary);
  write_bytes(dir / "best" / "TOLVAN1X.DAT", texts.texts->trace);

  const std::string winning = values_text(plan, out.best->index);
  std::printf("least %s: %s (candidate %zu)\n", objective_name(objective).c_str(), winning.c_str(),
              out.best->index + 1);
  std::printf("  %s\n", costs_text(out.best_result, units).c_str());
  std::printf("  %s\n", visible(structure_text(out.best_result, units)).c_str());
  if (!out.best_result.findings.empty())
    std::printf("  findings to review: %s\n", finding_codes_text(out.best_result).c_str());
  if (const std::string r = rounded_text(out.best_result, o.round, units); !r.empty())
    std::printf("  built in steps of %s %s (rounded up; the costs are for the designed thicknesses): %s\n",
                number_text(o.round).c_str(), std::string(unit_in("in.", units)).c_str(), r.c_str());
  if (!o.vary.empty())
    if (const std::string e = edge_notice(plan, out.best->index); !e.empty()) std::printf("%s\n", e.c_str());
  compare_given(given, given_line, out.best->objective, objective, units);
  std::printf("wrote %s, %s, %s and %s\n", visible((dir / "best.DAT").string()).c_str(),
              visible((dir / "best").string() + "/").c_str(), visible((dir / "candidates.csv").string()).c_str(),
              visible((dir / "optimise.svg").string()).c_str());
}

std::vector<Bound> bounds_of(const OptimiseOptions& o) {
  std::vector<Bound> b;
  const Units units = *units_named(o.units);
  for (const std::string& m : o.min) b.push_back(parse_bound(m, true, units));
  for (const std::string& m : o.max) b.push_back(parse_bound(m, false, units));
  if (o.round < 0 || !std::isfinite(o.round))
    throw std::runtime_error("--round " + number_text(o.round) +
                             (units == Units::SI ? ": give a positive step in millimetres with --units si (10)"
                                                 : ": give a positive step in inches (0.5)"));
  return b;
}

Exit run_optimise(const OptimiseOptions& o) {
  const Objective objective = parse_objective(o.objective);
  const std::vector<Bound> bounds = bounds_of(o);
  const Loaded loaded = load_problem(o.input);
  const engine::Problem& base = loaded.problem;
  if (!base.ok()) throw std::runtime_error(o.input + " does not read: " + base.read_failure()->message);
  const Plan plan = o.vary.empty() ? strategy_plan(base) : grid_plan(o.vary, base);

  // best.DAT may be the input itself (the natural step of refining a
  // winner): refused before anything is removed.
  const FolderLock lock = begin_run(o.dir, InputFiles({fs::path(o.input)}),
                                    {"candidates.csv", "candidates.csv.part", "optimise.svg", "best.DAT",
                                     "best/TOLVAN1P.DAT", "best/TOLVAN1S.DAT", "best/TOLVAN1X.DAT"});
  const fs::path dir(o.dir);
  const fs::path part_path = dir / "candidates.csv.part";
  CsvWriter part(part_path);
  // The part file goes at the end, whether the run ends well or not.
  const std::unique_ptr<const fs::path, void (*)(const fs::path*)> part_goes(&part_path, [](const fs::path* p) {
    std::error_code ec;
    fs::remove(*p, ec);
  });
  Candidates out = solve_candidates(o, loaded, plan, objective, bounds, part);
  part.close();
  const Units units = *units_named(o.units);
  const std::vector<std::size_t> rank_of = write_ranked(dir, part_path, plan, out, units);
  fs::remove(part_path);
  const std::size_t done = out.run.done;
  write_text(dir / "optimise.svg",
             optimise_chart(plan, objective, std::span<const ChartPoint>(out.points.data(), done),
                            out.best ? std::optional<std::size_t>(out.best->index) : std::nullopt, units));

  std::printf("%s: %zu candidates (%s), %zu solved, %zu failed, in %.2f s on %s\n", visible(o.input).c_str(),
              plan.size(), plan.description.c_str(), done - out.run.failed, out.run.failed, out.run.seconds,
              threads_text(out.run.threads).c_str());
  if (out.unranked)
    std::printf("%zu solved candidates are not ranked: unacceptable to the engineering review or outside the "
                "bounds (see their message)\n",
                out.unranked);
  if (out.run.interrupted)
    std::printf("interrupted: %zu of the %zu candidates were solved and are ranked\n", done, plan.size());
  const engine::Result given = engine::solve(base);
  const std::string given_line = given_line_of(plan, base, out, rank_of);
  if (!out.best) return no_winner(dir, out, given, given_line, units);
  write_winner(o, plan, objective, out, given, given_line);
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
  add_units_option(cmd, o->units,
                   "The units of the answer, candidates.csv and optimise.svg, and of --min, --max and --round: "
                  "customary (the default) or si (each figure the customary result converted, never a separate "
                  "design; --vary values stay in the inputs' own units; best.DAT and best/ stay as TOLVAN1A reads "
                  "and writes them)");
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
  on_run(cmd, status, [o] { return run_optimise(*o); });
}

}  // namespace tolvan::app
