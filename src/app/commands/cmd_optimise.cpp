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
};

std::string money(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

std::string inches(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f in.", static_cast<double>(v));
  return buf;
}

// "layer 1 (ASPH CONC) 6.07 in., ...; overlay 1 (ASPH CONC) 3.42 in. in year 12"
std::string structure_text(const engine::Result& r) {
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

std::string costs_text(const engine::Result& r) {
  return "total net present value " + money(r.costs.total) + " $/SY, initial construction " +
         money(r.costs.initial_construction) + " $/SY";
}

void write_bytes(const fs::path& path, const std::string& bytes) { write_text(path, bytes); }

int run_optimise(const OptimiseOptions& o) {
  const Objective objective = parse_objective(o.objective);
  const Loaded loaded = load_problem(o.input);
  const engine::Problem& base = loaded.problem;
  if (!base.ok()) throw std::runtime_error(o.input + " does not read: " + base.read_failure()->message);
  const Plan plan = o.vary.empty() ? strategy_plan(base) : grid_plan(o.vary, base);
  const std::size_t n = plan.size();

  make_folder(o.dir);
  const fs::path dir(o.dir);
  const fs::path part_path = dir / "candidates.csv.part";
  CsvWriter part(part_path);

  // The candidates as they come back in order: each one's row (without its
  // rank) goes to a part file, its score and point stay; only the best so
  // far is kept whole.
  std::vector<Score> scores(n);
  std::vector<ChartPoint> points(n);
  std::vector<std::uint64_t> offsets(n + 1, 0);
  std::optional<Score> best;
  std::optional<engine::Problem> best_problem;
  engine::Result best_result;
  std::optional<std::size_t> given_index;
  // The candidate that writes the values the input holds already, if any.
  std::vector<std::optional<double>> given_values;
  for (const Vary& v : plan.axes) {
    if (v.target.is_factor()) given_values.emplace_back(1.0);
    else if (v.target.is_part(base)) given_values.emplace_back(base.value(v.target.name()));
    else given_values.emplace_back();
  }
  auto is_given = [&](std::size_t i) {
    for (std::size_t a = 0; a < plan.axes.size(); ++a) {
      const int k = plan.index(i, a);
      if (k < 0 ? given_values[a].has_value()
                : !given_values[a] || plan.axes[a].stored[static_cast<std::size_t>(k)] != *given_values[a])
        return false;
    }
    return true;
  };

  std::size_t unbuildable_count = 0;
  const std::size_t message_column = [] {
    const std::vector<std::string> h = result_header();
    return static_cast<std::size_t>(std::find(h.begin(), h.end(), "message") - h.begin());
  }();
  auto consume = [&](std::size_t i, Variant& variant) {
    Variant* v = &variant;
    const Score s = score_of(i, *v, objective);
    scores[i] = s;
    points[i] = {s.ok, s.unbuildable, s.objective,
                 s.ok ? objective_of(v->result, objective == Objective::Total ? Objective::Initial : Objective::Total)
                      : 0.0f};
    std::vector<std::string> cells = {std::to_string(i + 1)};
    for (std::size_t a = 0; a < plan.axes.size(); ++a) {
      const int k = plan.index(i, a);
      cells.push_back(k < 0 ? "" : plan.axes[a].target.cell(plan.axes[a].stored[static_cast<std::size_t>(k)]));
    }
    const std::size_t first_result = cells.size();
    for (auto& c : variant_cells(o.input, *v, loaded.note)) cells.push_back(std::move(c));
    if (s.unbuildable) {
      std::string& m = cells[first_result + message_column];
      m += (m.empty() ? "" : "; ") + *unbuildable(v->result);
      ++unbuildable_count;
    }
    const std::string line = csv_line(cells);
    part.write(line);
    offsets[i + 1] = offsets[i] + line.size();
    if (!given_index && is_given(i)) given_index = i;
    if (s.ok && (!best || ranks_before(s, *best))) {
      best = s;
      best_problem = std::move(v->problem);
      best_result = std::move(v->result);
    }
  };
  const PoolSummary run = solve_variants(
      base, n, [&](std::size_t i) { return plan.settings(i); }, consume, {o.threads, "candidates", !o.quiet});
  part.close();
  const std::size_t done = run.done;

  // The candidates ranked.
  scores.resize(done);
  const std::vector<std::size_t> order = ranking(scores);
  std::vector<std::size_t> rank_of(done, 0);
  {
    std::ifstream in(part_path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + part_path.string());
    CsvWriter csv(dir / "candidates.csv");
    std::vector<std::string> header = {"rank", "candidate"};
    for (const Vary& v : plan.axes) header.push_back(v.target.column());
    for (const auto& h : result_header()) header.push_back(h);
    csv.write(csv_line(header));
    std::string line;
    for (std::size_t r = 0; r < order.size(); ++r) {
      const std::size_t i = order[r];
      rank_of[i] = r + 1;
      line.resize(offsets[i + 1] - offsets[i]);
      in.seekg(static_cast<std::streamoff>(offsets[i]));
      in.read(line.data(), static_cast<std::streamsize>(line.size()));
      if (!in) throw std::runtime_error("cannot read " + part_path.string());
      csv.write(scores[i].ok ? std::to_string(r + 1) + "," : std::string(","));
      csv.write(line);
    }
    csv.close();
  }
  fs::remove(part_path);
  write_text(dir / "optimise.svg",
             optimise_chart(plan, objective, std::span<const ChartPoint>(points.data(), done),
                            best ? std::optional<std::size_t>(best->index) : std::nullopt));

  const std::size_t failed = run.failed;
  std::printf("%s: %zu candidates (%s), %zu solved, %zu failed, in %.2f s on %s\n", visible(o.input).c_str(), n,
              plan.description.c_str(), done - failed, failed, run.seconds, threads_text(run.threads).c_str());
  if (unbuildable_count)
    std::printf("%zu solved candidates are not ranked: a designed layer comes out below zero (see their message)\n",
                unbuildable_count);
  if (run.interrupted) std::printf("interrupted: %zu of the %zu candidates were solved and are ranked\n", done, n);
  const engine::Result given = engine::solve(base);
  std::string given_line = "input as given";
  if (const std::string g = given_text(plan, base); !g.empty()) given_line += ": " + g;
  if (given_index) {
    given_line += " (candidate " + std::to_string(*given_index + 1);
    if (*given_index < done && scores[*given_index].ok) given_line += ", rank " + std::to_string(rank_of[*given_index]);
    given_line += ")";
  } else {
    given_line += " (not a candidate)";
  }

  if (!best) {
    // No winner: a best.DAT and best/ left from an earlier run would pass for this one's.
    std::error_code ec;
    fs::remove(dir / "best.DAT", ec);
    for (const char* f : {"TOLVAN1P.DAT", "TOLVAN1S.DAT", "TOLVAN1X.DAT"}) fs::remove(dir / "best" / f, ec);
    fs::remove(dir / "best", ec);
    if (unbuildable_count)
      std::printf("no candidate can be built: of the %zu, %zu had a read or design failure and %zu a layer below "
                  "zero (see %s)\n",
                  done, failed, unbuildable_count, visible((dir / "candidates.csv").string()).c_str());
    else
      std::printf("no candidate solved: every one of the %zu had a read or design failure (see %s)\n", done,
                  visible((dir / "candidates.csv").string()).c_str());
    if (given.status == engine::Status::Ok) std::printf("%s: %s\n", given_line.c_str(), costs_text(given).c_str());
    else std::printf("%s: %s\n", given_line.c_str(), status_text(given.status).c_str());
    std::printf("wrote %s and %s\n", visible((dir / "candidates.csv").string()).c_str(), visible((dir / "optimise.svg").string()).c_str());
    return run.interrupted ? 130 : 2;
  }

  // The winner's input and the three files TOLVAN1A writes for it.
  write_bytes(dir / "best.DAT", best_problem->text());
  const engine::Result texts = engine::solve(engine::Problem::read(best_problem->text(), "best.DAT"), {.texts = true});
  fs::create_directories(dir / "best");
  write_bytes(dir / "best" / "TOLVAN1P.DAT", texts.texts->report);
  write_bytes(dir / "best" / "TOLVAN1S.DAT", texts.texts->summary);
  write_bytes(dir / "best" / "TOLVAN1X.DAT", texts.texts->trace);

  const std::string winning = values_text(plan, best->index);
  std::printf("least %s: %s (candidate %zu)\n", objective_name(objective).c_str(), winning.c_str(), best->index + 1);
  std::printf("  %s\n", costs_text(best_result).c_str());
  std::printf("  %s\n", visible(structure_text(best_result)).c_str());
  if (given.status == engine::Status::Ok) {
    std::printf("%s: %s\n", given_line.c_str(), costs_text(given).c_str());
    const float g = objective_of(given, objective);
    const double saved = static_cast<double>(g) - static_cast<double>(best->objective);
    const double share = g != 0 ? 100.0 * saved / std::fabs(static_cast<double>(g)) : 0.0;
    const std::string what = objective == Objective::Total ? "in total net present value" : "to build";
    if (saved > 0)
      std::printf("  the least is %.2f $/SY (%.1f%%) cheaper %s than the input as given\n", saved, share, what.c_str());
    else if (saved == 0)
      std::printf("  the input as given is as cheap as the least %s\n", what.c_str());
    else
      std::printf("  the input as given is %.2f $/SY cheaper %s than every candidate\n", -saved, what.c_str());
  } else {
    std::printf("%s: %s, %s\n", given_line.c_str(), status_text(given.status).c_str(), visible(given.message).c_str());
  }
  std::printf("wrote %s, %s, %s and %s\n", visible((dir / "best.DAT").string()).c_str(), visible((dir / "best").string() + "/").c_str(),
              visible((dir / "candidates.csv").string()).c_str(), visible((dir / "optimise.svg").string()).c_str());
  return run.interrupted ? 130 : 0;
}

}  // namespace

void add_optimise(CLI::App& app, Status& status) {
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
  cmd->add_option("-o,--output", o->dir, "the folder of the files written")->capture_default_str();
  add_pool_options(cmd, o->threads, o->quiet);
  cmd->footer(
      "Ties go to the thinner initial structure, then the thinner overlays, then the earlier candidate. At most "
      "1,000,000 candidates.\n"
      "Writes DIR/best.DAT (the input with the winning values in their columns), DIR/best/ (what TOLVAN1A writes "
      "for it), DIR/candidates.csv (every candidate, ranked) and DIR/optimise.svg. The answer (the winning values, "
      "their costs and the input as given) goes to standard output.\n"
      "Exit status: 0 a candidate won, 2 every candidate failed, 1 a usage or file error, 130 stopped by Ctrl-C "
      "after the candidates under way (the files hold those done, the best of them written).");
  on_run(cmd, status, [o] { return run_optimise(*o); });
}

}  // namespace tolvan::app
