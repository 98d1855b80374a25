#include "app/serve/jobs.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "app/operations/grid.h"
#include "app/operations/montecarlo.h"
#include "app/operations/optimise.h"
#include "app/operations/toml_problem.h"
#include "app/operations/variants.h"
#include "app/render/chart.h"
#include "app/render/si_results.h"
#include "app/render/table.h"
#include "app/serve/api.h"

namespace tolvan::app::serve {

namespace {

std::vector<std::string> strings_of(const nlohmann::json& req, const char* key) {
  std::vector<std::string> v;
  if (!req.contains(key)) return v;
  for (const auto& s : req.at(key)) v.push_back(s.get<std::string>());
  return v;
}

// What a job computes, made ready (parsed, bound and counted) before it
// starts, so that a request that cannot run is refused at once.
struct Work {
  std::string kind;
  engine::Problem base;
  std::size_t total = 0;
  std::optional<Grid> grid;
  std::vector<Dist> dists;
  std::uint64_t seed = 1;
  std::optional<Plan> plan;
  Objective objective = Objective::Total;
  Units units = Units::Customary;  // of the rows, statistics and charts
  std::optional<AxleTraffic> axles;  // the problem's axle traffic: each variant's ESAL0 settles on it
  const AxleTraffic* traffic() const { return axles ? &*axles : nullptr; }
};

Work prepare(const nlohmann::json& req) {
  const std::string kind = req.at("kind").get<std::string>();
  TomlProblem read = read_toml_problem(req.at("problem").get<std::string>(), "problem.toml");
  Work w{kind, std::move(read.problem), 0, {}, {}, 1, {}, Objective::Total, units_of_request(req), std::nullopt};
  if (read.axles) w.axles = std::move(read.axles->traffic);
  if (!w.base.ok()) throw std::runtime_error("the problem does not read: " + w.base.read_failure()->message);
  if (kind == "sweep") {
    const std::vector<std::string> vary = strings_of(req, "vary");
    if (vary.empty() || vary.size() > 4) throw std::runtime_error("a sweep varies 1 to 4 inputs (\"vary\")");
    w.grid = make_grid(vary, w.base, std::nullopt, w.traffic());
    w.total = w.grid->size();
  } else if (kind == "montecarlo") {
    for (const std::string& d : strings_of(req, "dist")) {
      w.dists.push_back(parse_dist(d));
      w.dists.back().target.bind(w.base, std::nullopt, w.traffic());
    }
    if (w.dists.empty()) throw std::runtime_error("a Monte Carlo draws at least one input (\"dist\")");
    const double samples = req.value("samples", 1000.0);
    if (!(samples >= 1 && samples <= static_cast<double>(kMostJobVariants)) || samples != std::floor(samples))
      throw std::runtime_error("\"samples\": a whole number from 1 to " + std::to_string(kMostJobVariants));
    w.total = static_cast<std::size_t>(samples);
    w.seed = req.value("seed", std::uint64_t{1});
  } else if (kind == "optimise") {
    const std::vector<std::string> vary = strings_of(req, "vary");
    w.objective = parse_objective(req.value("objective", std::string("total")));
    w.plan = vary.empty() ? strategy_plan(w.base) : grid_plan(vary, w.base);
    w.total = w.plan->size();
  } else {
    throw std::runtime_error("\"kind\": sweep, montecarlo or optimise");
  }
  if (w.total > kMostJobVariants)
    throw std::runtime_error(std::to_string(w.total) + " variants: a job solves at most " +
                             std::to_string(kMostJobVariants));
  return w;
}

float total_npv(const engine::Result& r) { return r.costs.total; }

// Statistics of customary figures in the units of `unit` asked for (every
// conversion is a factor, the spread scaled with it), with that unit.
nlohmann::json stats_json(const Stats& s, std::string_view unit, Units units) {
  const Figure f = figure_in(1, unit, units);
  const Stats c = scaled(s, f.value);
  return {{"count", c.count}, {"mean", c.mean}, {"sd", c.sd},        {"p5", c.p5},
          {"p50", c.p50},     {"p95", c.p95},   {"unit", f.unit}};
}

using Tick = std::function<bool(std::size_t)>;  // progress; false: cancelled

nlohmann::json run_sweep(const Work& w, const Tick& tick) {
  const Grid& g = *w.grid;
  nlohmann::json rows = nlohmann::json::array();
  std::vector<double> xs, tnpv, first, rejected;
  std::size_t failed = 0, unacceptable = 0;
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (!tick(i)) break;
    const std::vector<Setting> settings = g.settings(i);
    const Variant v = solve_variant(w.base, settings, {}, w.traffic());
    nlohmann::json values = nlohmann::json::object();
    for (const Setting& s : settings) values[s.target->name()] = s.value;
    const bool ok = v.outcome == VariantOutcome::Ok;
    if (!ok) ++failed;
    Row row{"variant " + std::to_string(i + 1), v.result, {}};
    nlohmann::json r = json_in(result_json(row), w.units);
    r["outcome"] = outcome_text(v.outcome);
    if (!v.message.empty()) r["message"] = v.message;
    if (rows.size() < 2000) rows.push_back({{"values", values}, {"result", r}});
    xs.push_back(settings.front().value);
    tnpv.push_back(ok ? total_npv(v.result) : NAN);
    first.push_back(ok ? first_thickness(v.result) : NAN);
    const bool bad = ok && v.result.unacceptable();
    unacceptable += bad;
    rejected.push_back(bad ? tnpv.back() : NAN);
  }
  nlohmann::json j = {{"variants", xs.size()}, {"failed", failed}, {"unacceptable", unacceptable}, {"rows", rows}};
  const Scale money = scale_in("total net present value ($/SY)", w.units);
  tnpv = scaled(std::move(tnpv), money.factor);
  rejected = scaled(std::move(rejected), money.factor);
  if (g.vary.size() == 1) {
    chart::LineChart c;
    const Scale x = scale_in(g.vary[0].target.axis_label(), w.units);
    c.title = "Total net present value against " + g.vary[0].target.name();
    c.x.label = x.label;
    c.x.whole_ticks = g.vary[0].target.whole() && x.factor == 1;
    c.y.label = money.label;
    chart::Series line;
    line.name = "TNPV";
    line.x = scaled(xs, x.factor);
    line.y = tnpv;
    c.series.push_back(std::move(line));
    if (unacceptable > 0) {
      // Marked, never taken for a design that serves.
      chart::Series bad;
      bad.name = "unacceptable (see the findings)";
      bad.x = line.x;
      bad.y = rejected;
      bad.colour = "#d55e00";
      c.series.push_back(std::move(bad));
      c.title += "; unacceptable designs marked";
    }
    j["chart"] = chart::line_chart(c);
  } else if (g.vary.size() == 2 && xs.size() == g.size()) {
    chart::HeatMap h;
    h.title = "Total net present value";
    const Scale x = scale_in(g.vary[1].target.axis_label(), w.units), y = scale_in(g.vary[0].target.axis_label(), w.units);
    h.x.label = x.label;
    h.y.label = y.label;
    h.value.label = money.label;
    h.xs = scaled(g.vary[1].values, x.factor);
    h.ys = scaled(g.vary[0].values, y.factor);
    h.values = tnpv;
    j["chart"] = chart::heat_map(h);
  }
  return j;
}

nlohmann::json run_montecarlo(const Work& w, const Tick& tick) {
  std::vector<float> tnpv, first;
  std::size_t failed = 0, unacceptable = 0, done = 0;
  for (std::size_t i = 0; i < w.total; ++i) {
    if (!tick(i)) break;
    const std::vector<double> u = uniforms(w.seed, i, w.dists.size());
    std::vector<Setting> settings;
    for (std::size_t k = 0; k < w.dists.size(); ++k) settings.push_back({&w.dists[k].target, w.dists[k].quantile(u[k])});
    const Variant v = solve_variant(w.base, settings, {}, w.traffic());
    ++done;
    // Only an acceptable design has values: a sample whose design cannot be
    // built or does not serve is counted, not averaged in.
    if (v.outcome != VariantOutcome::Ok || !v.result.acceptable()) {
      if (v.outcome != VariantOutcome::Ok) ++failed;
      else ++unacceptable;
      tnpv.push_back(NAN);
      first.push_back(NAN);
      continue;
    }
    tnpv.push_back(total_npv(v.result));
    first.push_back(first_thickness(v.result));
  }
  const std::string first_name = first_thickness_name(engine::solve(w.base));
  const Stats st = statistics(tnpv), sf = statistics(first);
  std::vector<std::string> charts;
  for (int h = 0; h < 2; ++h) {
    const Scale in = scale_in(h == 0 ? "total net present value ($/SY)" : first_name + " thickness (in.)", w.units);
    const Stats s = scaled(h == 0 ? st : sf, in.factor);
    chart::Histogram hist;
    hist.title = (h == 0 ? std::string("Total net present value") : first_name + " thickness") + " of " +
                 std::to_string(s.count) + " samples";
    hist.x.label = in.label;
    for (float v : h == 0 ? tnpv : first) hist.values.push_back(v * in.factor);
    if (s.count) {
      hist.marks.emplace_back(s.p5, "5%: " + number_text(std::round(s.p5 * 100) / 100));
      hist.marks.emplace_back(s.p50, "50%: " + number_text(std::round(s.p50 * 100) / 100));
      hist.marks.emplace_back(s.p95, "95%: " + number_text(std::round(s.p95 * 100) / 100));
    }
    charts.push_back(chart::histogram(hist));
  }
  return {{"samples", done},
          {"failed", failed},
          {"unacceptable", unacceptable},
          {"total_npv", stats_json(st, "$/SY", w.units)},
          {"first_thickness", stats_json(sf, "in.", w.units)},
          {"first_thickness_of", first_name},
          {"chart", chart::stack_vertically(charts)}};
}

nlohmann::json run_optimise(const Work& w, const Tick& tick) {
  const Plan& plan = *w.plan;
  std::vector<Score> scores;
  std::vector<ChartPoint> points;
  std::vector<nlohmann::json> described;
  const Objective other = w.objective == Objective::Total ? Objective::Initial : Objective::Total;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (!tick(i)) break;
    const Variant v = solve_variant(w.base, plan.settings(i), {}, w.traffic());
    const Score s = score_of(i, v, w.objective);
    scores.push_back(s);
    points.push_back({s.ok, s.unbuildable, s.objective, s.ok ? objective_of(v.result, other) : 0.0f});
    nlohmann::json values = nlohmann::json::object();
    for (std::size_t a = 0; a < plan.axes.size(); ++a) {
      const int k = plan.index(i, a);
      if (k >= 0) values[plan.axes[a].target.name()] = plan.axes[a].stored[static_cast<std::size_t>(k)];
    }
    Row row{"candidate " + std::to_string(i + 1), v.result, {}};
    nlohmann::json r = json_in(result_json(row), w.units);
    r["outcome"] = outcome_text(v.outcome);
    if (s.unbuildable) r["unbuildable"] = *unbuildable(v.result);
    described.push_back({{"candidate", i + 1}, {"values", values}, {"ranked", s.ok}, {"result", r}});
  }
  const std::vector<std::size_t> order = ranking(scores);
  nlohmann::json best = nlohmann::json::array();
  for (std::size_t r = 0; r < order.size() && best.size() < 20; ++r) {
    if (!scores[order[r]].ok) break;
    nlohmann::json c = described[order[r]];
    c["rank"] = r + 1;
    best.push_back(std::move(c));
  }
  const std::optional<std::size_t> winner =
      !order.empty() && scores[order.front()].ok ? std::optional<std::size_t>(order.front()) : std::nullopt;
  return {{"plan", plan.description},
          {"objective", objective_name(w.objective)},
          {"candidates", scores.size()},
          {"best", best},
          {"chart", optimise_chart(plan, w.objective, points, winner, w.units)}};
}

}  // namespace

struct Jobs::Job {
  std::string id, kind;
  std::size_t total = 0;
  std::atomic<std::size_t> done{0};
  std::atomic<bool> cancelled{false};
  std::atomic<bool> finished{false};
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  mutable std::mutex m;  // guards the fields below
  std::string state = "running";  // running, done, cancelled, failed
  std::string message;
  nlohmann::json result;
  std::thread thread;
};

Jobs::Jobs(std::size_t running, std::size_t kept) : running_(running), kept_(kept) {}

Jobs::~Jobs() { stop_all(); }

void Jobs::forget_old() {
  while (jobs_.size() > kept_) {
    auto oldest = jobs_.end();
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
      if (it->second->finished && (oldest == jobs_.end() || it->second->started < oldest->second->started)) oldest = it;
    if (oldest == jobs_.end()) return;
    if (oldest->second->thread.joinable()) oldest->second->thread.join();
    jobs_.erase(oldest);
  }
}

Jobs::Started Jobs::start(const nlohmann::json& request) {
  std::optional<Work> work;
  try {
    work.emplace(prepare(request));
  } catch (const std::exception& e) {
    return {"", 400, e.what()};
  }
  std::lock_guard lock(m_);
  if (stopped_) return {"", 503, "the server is stopping"};
  std::size_t running = 0;
  for (const auto& [id, j] : jobs_) running += !j->finished;
  if (running >= running_)
    return {"", 429, std::to_string(running) + " jobs are running: wait for one to end or cancel one"};
  auto job = std::make_shared<Job>();
  job->id = std::to_string(next_++);
  job->kind = work->kind;
  job->total = work->total;
  jobs_[job->id] = job;
  Job* raw = job.get();
  job->thread = std::thread([raw, w = std::move(*work)] {
    const Tick tick = [raw](std::size_t i) {
      raw->done.store(i);
      return !raw->cancelled.load();
    };
    nlohmann::json result;
    std::string state = "done", message;
    try {
      if (w.kind == "sweep") result = run_sweep(w, tick);
      else if (w.kind == "montecarlo") result = run_montecarlo(w, tick);
      else result = run_optimise(w, tick);
      if (raw->cancelled) state = "cancelled";
      else raw->done.store(w.total);
    } catch (const std::exception& e) {
      state = "failed";
      message = e.what();
    }
    {
      std::lock_guard l(raw->m);
      raw->state = state;
      raw->message = message;
      raw->result = std::move(result);
    }
    raw->finished.store(true);
  });
  forget_old();
  return {job->id, 202, ""};
}

std::optional<nlohmann::json> Jobs::state(const std::string& id) const {
  std::shared_ptr<Job> job;
  {
    std::lock_guard lock(m_);
    const auto it = jobs_.find(id);
    if (it == jobs_.end()) return std::nullopt;
    job = it->second;
  }
  nlohmann::json j = {{"id", job->id}, {"kind", job->kind}, {"total", job->total}, {"done", job->done.load()}};
  std::lock_guard l(job->m);
  j["state"] = job->state;
  if (!job->message.empty()) j["message"] = job->message;
  if (job->state != "running") j["result"] = job->result;
  return j;
}

bool Jobs::cancel(const std::string& id) {
  std::lock_guard lock(m_);
  const auto it = jobs_.find(id);
  if (it == jobs_.end()) return false;
  it->second->cancelled.store(true);
  return true;
}

void Jobs::stop_all() {
  std::map<std::string, std::shared_ptr<Job>> all;
  {
    std::lock_guard lock(m_);
    stopped_ = true;
    all = jobs_;
  }
  for (auto& [id, j] : all) j->cancelled.store(true);
  for (auto& [id, j] : all)
    if (j->thread.joinable()) j->thread.join();
}

}  // namespace tolvan::app::serve
