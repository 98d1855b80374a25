/*
 * Runs studies in the background and answers for their progress, rows and tables. start() turns a
 * request into a Prepared, gives it a Job with its own thread and waits until the study has been
 * checked or refused. That thread calls one of the run functions, which feeds rows through JobRows
 * into the job's RowStore; then it stores head and chart and sets finished last. The readers of
 * rows take no lock for them, so they must have seen finished. m_ guards the map of jobs, each
 * job's m its state and texts, and bytes_ adds up the memory they hold.
 */
#include "app/serve/jobs.h"

#include <chrono>
#include <cmath>
#include <future>
#include <stdexcept>
#include <vector>

#include "app/core/si_results.h"
#include "app/core/table.h"
#include "app/operations/load.h"
#include "app/operations/study.h"
#include "app/render/study_charts.h"
#include "app/serve/api.h"
#include "app/serve/job_rows.h"

namespace tolvan::app::serve {

namespace {

// A byte of a text as a JSON string writes it: itself, or an escape.
void escape_into(unsigned char c, std::string& out) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    default:
      if (c < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      } else {
        out += static_cast<char>(c);
      }
  }
}

// Must give the length of what escape_into() writes for the same byte. The size of a reply is
// announced from these figures before the text is escaped, so a new escape has to be added in
// both.
std::size_t escaped_size(unsigned char c) {
  if (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t' || c == '\b' || c == '\f') return 2;
  return c < 0x20 ? 6 : 1;
}

}  // namespace

// Starts at 2 for the quotes. A text of a, a quotation mark and a line feed gives 2 + 1 + 2 + 2 =
// 7.
std::size_t json_string_size(const std::string& text) {
  std::size_t n = 2;
  for (unsigned char c : text) n += escaped_size(c);
  return n;
}

// An escaped piece counts with the length worked out when the chart was stored, so the size is
// known without going through the text again.
std::size_t JobReply::size() const {
  std::size_t n = 0;
  for (const Piece& p : pieces) n += p.json_string ? p.sent : p.size;
  return n;
}

std::string JobReply::joined() const {
  std::string s;
  s.reserve(size());
  // The reader gets a copy of the reply, which shares the texts of the pieces and does not copy
  // them. Passing s.size() as the offset keeps it reading straight on.
  Reader reader(std::make_shared<const JobReply>(*this));
  while (reader.read(s.size(), std::size_t{1} << 20, s)) {
  }
  return s;
}

// Appends bytes from one piece at most, so a caller repeats the call with the offset moved on
// until it gives false. Four positions are kept between calls: offset_ in the whole reply, piece_
// the current piece, within_ the bytes already sent of it, and at_ the next character of its text.
// The last two differ in an escaped piece, where one character may send several bytes.
bool JobReply::Reader::read(std::size_t offset, std::size_t most, std::string& out) {
  if (offset != offset_) {
    // Not where the last read ended: from the start again.
    offset_ = piece_ = at_ = within_ = 0;
    std::string skipped;
    while (offset_ < offset) {
      skipped.clear();
      if (!read(offset_, std::min<std::size_t>(offset - offset_, std::size_t{1} << 16), skipped)) return false;
    }
  }
  const std::vector<Piece>& pieces = reply_->pieces;
  while (piece_ < pieces.size()) {
    const Piece& p = pieces[piece_];
    const std::size_t total = p.json_string ? p.sent : p.size;
    if (within_ >= total) {
      ++piece_;
      at_ = within_ = 0;
      continue;
    }
    const std::size_t before = out.size();
    if (!p.json_string) {
      const std::size_t n = std::min(most, total - within_);
      out.append(*p.text, p.from + within_, n);
    } else {
      // The opening quote, the escaped text, the closing quote.
      if (within_ == 0) out += '"';
      while (at_ < p.text->size() && out.size() - before + 6 <= most) escape_into((*p.text)[at_++], out);
      // The loop above goes on while six more bytes fit, the longest escape: with a limit of 100
      // it stops once 95 are written. The closing quote needs one byte and otherwise waits for the
      // next call, where at_ still stands at the end of the text.
      if (at_ == p.text->size() && out.size() - before < most) out += '"';
    }
    const std::size_t n = out.size() - before;
    within_ += n;
    offset_ += n;
    return n > 0;
  }
  return false;
}

// One study and what it leaves behind. The map holds it by shared_ptr, and so does a reader while
// it works, so a job erased from the map lives on until the last reader is done. Its thread has a
// plain pointer only: with a share of its own it could be the last to let go, and the destructor
// would then join the thread it runs on.
struct Jobs::Job {
  Jobs* owner = nullptr;
  std::string id, kind;
  Units units = Units::Customary;  // of its rows, statistics and chart
  std::atomic<std::size_t> total{0};  // the tasks (variants, samples, candidates), once checked
  std::atomic<std::size_t> done{0};
  std::atomic<bool> cancelled{false};
  std::atomic<bool> finished{false};
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  mutable std::mutex m;  // guards state, message, head and chart
  std::string state = "running";  // running, done, cancelled, failed
  std::string message;
  // The result without its rows, a JSON object; and its rows, in the order
  // of the table (`order` gives that of the ranking, `ranks` each row's rank).
  std::shared_ptr<const std::string> head;
  std::shared_ptr<const std::string> chart;  // its SVG, kept apart (it may be large) and escaped as it is sent
  std::size_t chart_sent = 0;                 // the bytes of it as a JSON string
  RowStore rows;  // written by the job's thread alone, read once it has finished
  std::vector<std::uint32_t> order, ranks;
  std::atomic<std::size_t> bytes{0};  // taken from the server's budget
  std::thread thread;
  ~Job() {
    // The join comes first, because the thread adds to bytes up to its end; what is given back
    // must be the final sum.
    if (thread.joinable()) thread.join();
    if (owner) owner->give_back(bytes.load());
  }
};

namespace {

using Job = Jobs::Job;

std::vector<std::string> strings_of(const nlohmann::json& req, const char* key) {
  std::vector<std::string> v;
  // A missing key is an empty list and not an error; whether a list may be empty is for the caller
  // to decide.
  if (!req.contains(key)) return v;
  const nlohmann::json& a = req.at(key);
  if (!a.is_array()) throw std::runtime_error(std::string("\"") + key + "\": a list of texts");
  for (const auto& s : a) {
    if (!s.is_string()) throw std::runtime_error(std::string("\"") + key + "\": a list of texts");
    v.push_back(s.get<std::string>());
  }
  return v;
}

// The problems of a request: "problem" (one text), or "problems" (texts or
// {"name", "problem"}), each read as TOML (with its traffic count) or, with
// "format": "fixed", in fixed columns.
std::vector<StudyProblem> problems_of(const nlohmann::json& req) {
  const std::string format = req.value("format", std::string("toml"));
  if (format != "toml" && format != "fixed") throw std::runtime_error("\"format\": toml or fixed");
  auto one = [&](const std::string& name, const std::string& text) {
    return StudyProblem{name, load_text(text, name, format == "toml")};
  };
  std::vector<StudyProblem> out;
  if (req.contains("problems")) {
    const nlohmann::json& list = req.at("problems");
    if (!list.is_array() || list.empty() || list.size() > 16)
      throw std::runtime_error("\"problems\": 1 to 16 problems as texts or {\"name\", \"problem\"}");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const nlohmann::json& p = list[i];
      // The second problem of a list is called "problem 2" unless it is an object with a name.
      const std::string name = p.is_object() ? p.value("name", "problem " + std::to_string(i + 1))
                                             : "problem " + std::to_string(i + 1);
      out.push_back(one(name, p.is_object() ? p.at("problem").get<std::string>() : p.get<std::string>()));
    }
  } else {
    out.push_back(one(req.value("name", std::string(format == "fixed" ? "problem.dat" : "problem.toml")),
                      req.at("problem").get<std::string>()));
  }
  return out;
}

// The rows of a job's study as it runs: each task's rows from its worker,
// kept in order while the job's budget lasts.
class JobRows : public RowSink {
 public:
  JobRows(Jobs& jobs, Job& job, Units units, std::promise<void>& checked)
      : jobs_(jobs), job_(job), units_(units), checked_(checked) {}
  // Called once the study has been checked and before rows come. The slots get their final number
  // here, so the vector does not move while workers fill their own elements.
  void begin(const std::vector<StudyColumn>& columns, std::size_t tasks, std::size_t) override {
    job_.rows.set_columns(columns, units_);
    slots_.resize(tasks);
    job_.total.store(tasks);
    // Wakes start(), which waits on this promise. The columns and the total are set before, so a
    // job that start() hands out already knows its total.
    checked_.set_value();
    begun_ = true;
  }
  void rows(std::size_t task, std::vector<CellRow>&& rows) override { slots_[task] = std::move(rows); }
  // Takes the rows of task end - 1 alone: ready(3) encodes slots_[2]. Moving them out frees each
  // task's rows as soon as they are packed.
  void ready(std::size_t end) override {
    std::vector<CellRow> rows = std::move(slots_[end - 1]);
    for (const CellRow& r : rows) {
      ++made_;
      // After the first row that finds no room nothing more is kept, even if a later row would
      // fit. The kept rows are therefore the first of the table without gaps, and row i of the
      // store is row i of the study. made_ still counts the others for the note on the result.
      if (full_) continue;
      const std::size_t n = job_.rows.prepare(r);
      // The job's own limit is tested first, so that a job already at it does not take from the
      // shared budget or make older jobs go.
      if (job_.bytes.load() + n > kMostJobBytes || !jobs_.take(n)) {
        full_ = true;
        continue;
      }
      job_.bytes.fetch_add(n);
      job_.rows.append();
    }
  }
  bool begun() const { return begun_; }
  bool full() const { return full_; }
  std::size_t made() const { return made_; }

 private:
  Jobs& jobs_;
  Job& job_;
  Units units_;
  std::promise<void>& checked_;
  std::vector<std::vector<CellRow>> slots_;
  bool begun_ = false, full_ = false;
  std::size_t made_ = 0;
};

// Statistics of customary figures in the units of `unit` asked for (every
// conversion is a factor, the spread scaled with it), with that unit.
nlohmann::json stats_json(const Stats& s, std::string_view unit, Units units) {
  // Converting 1 gives the factor itself, which then scales the figures of the whole set together.
  const Figure f = figure_in(1, unit, units);
  const Stats c = scaled(s, f.value);
  return {{"count", c.count}, {"mean", c.mean}, {"sd", c.sd},        {"p5", c.p5},
          {"p50", c.p50},     {"p95", c.p95},   {"unit", f.unit}};
}

nlohmann::json optional_json(const std::optional<double>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

// What every result says of its rows.
void add_rows_head(nlohmann::json& j, const JobRows& sink, const Job& job, Units units) {
  // Reads the sink's counts and the store's columns, so it is called after the study has run. The
  // extra "rank" column matches the value that page_of() puts in front of a ranked row.
  nlohmann::json columns = nlohmann::json::array();
  if (job.kind == "optimise") columns.push_back("rank");
  for (const StudyColumn& c : job.rows.columns()) columns.push_back(column_name(c, units));
  j["columns"] = columns;
  j["row_count"] = sink.made();
  j["rows_kept"] = job.rows.size();
  if (sink.full())
    j["rows_note"] = "only the first " + std::to_string(job.rows.size()) + " of the " + std::to_string(sink.made()) +
                     " rows are kept (a job keeps at most " + std::to_string(kMostJobBytes >> 20) +
                     " MiB of rows, the server " + std::to_string(kMostJobsBytes >> 20) +
                     " MiB of all its jobs'); the command writes them all";
}

nlohmann::json result_of(const std::string& input, const Variant& v, const std::string& note, Units units) {
  nlohmann::json r = json_in(result_json(Row{input, v.result, note}), units, typed_units(v.problem));
  r["outcome"] = outcome_text(v.outcome);
  if (!v.message.empty()) r["message"] = v.message;
  return r;
}

// ------------------------------------------------------------ the studies

struct Prepared {
  std::string kind;
  Units units = Units::Customary;
  StudyControl control;
  std::vector<StudyProblem> problems;
  std::vector<std::string> lines;  // vary or dist
  std::size_t samples = 0;
  std::uint64_t seed = 1;
  Objective objective = Objective::Total;
  std::vector<Bound> bounds;
};

nlohmann::json run_sweep(const Prepared& w, JobRows& sink, const Job& job, std::string& chart) {
  GridRequest r;
  r.problems = w.problems;
  r.vary = w.lines;
  r.most = kMostJobVariants;
  r.control = w.control;
  r.rows = &sink;
  // The rows arrive in the sink during this call; what comes back is the summary from which the
  // head and the chart are made.
  const GridOutcome out = run_grid(r);
  nlohmann::json alternatives = nlohmann::json::array();
  for (const GridAlternative& a : out.alternatives) alternatives.push_back(a.label);
  nlohmann::json j = {{"variants", out.variants}, {"done", out.done},         {"failed", out.failed},
                      {"unacceptable", out.unacceptable}, {"alternatives", alternatives}};
  add_rows_head(j, sink, job, w.units);
  chart = grid_chart(out, w.units);
  return j;
}

nlohmann::json run_monte_carlo(const Prepared& w, JobRows& sink, const Job& job, std::string& chart) {
  MonteCarloRequest r;
  r.problems = w.problems;
  r.dist = w.lines;
  r.samples = w.samples;
  r.seed = w.seed;
  r.most = kMostJobVariants;
  r.control = w.control;
  r.rows = &sink;
  // Not a recursion: the one argument, a MonteCarloRequest, selects the other function of this
  // name.
  const MonteCarloOutcome out = run_monte_carlo(r);
  const MonteCarloAlternative& first = out.alternatives.front();
  const std::size_t done = out.done;
  // A run cancelled before its first sample has done = 0 and gets shares of 0 instead of a
  // division by zero. With 250 wins in 1000 samples the share is 0.25.
  auto share = [done](std::size_t k) { return done ? static_cast<double>(k) / static_cast<double>(done) : 0.0; };
  nlohmann::json alternatives = nlohmann::json::array();
  for (const MonteCarloAlternative& a : out.alternatives) {
    const SampleCounts& c = a.counts;
    alternatives.push_back({{"input", a.problem.input},
                            {"label", a.label},
                            {"failed", c.failed()},
                            {"read_failure", c.kinds[1]},
                            {"design_failure", c.kinds[2]},
                            {"value_does_not_fit", c.kinds[3]},
                            {"unacceptable", c.unacceptable},
                            {"acceptable", c.acceptable()},
                            {"lowest_share", out.alternatives.size() > 1 ? nlohmann::json(share(c.wins)) : nullptr},
                            {"total_npv", stats_json(a.outputs.back(), "$/SY", w.units)},
                            {"first_thickness", stats_json(a.outputs[a.first_output], "in.", w.units)},
                            {"first_thickness_of", a.first_name}});
  }
  nlohmann::json summary_rows = nlohmann::json::array();
  for (const SummaryRow& s : out.summary) {
    const SummaryValues v = summary_values(s, w.units);
    nlohmann::json row = {v.input, v.output, v.count ? nlohmann::json(*v.count) : nullptr};
    // JSON has no NaN, so a statistic without a value becomes null.
    for (double x : v.stats) row.push_back(std::isnan(x) ? nlohmann::json(nullptr) : nlohmann::json(x));
    for (const std::optional<double>& x : v.shares) row.push_back(optional_json(x));
    summary_rows.push_back(std::move(row));
  }
  nlohmann::json j = {
      {"samples", done},
      {"variants", done},  // the page of a job counts its variants whatever the kind
      {"asked", out.samples},
      // Those of the first alternative, as a job of one problem gave them.
      {"failed", first.counts.failed()},
      {"unacceptable", first.counts.unacceptable},
      {"total_npv", stats_json(first.outputs.back(), "$/SY", w.units)},
      {"first_thickness", stats_json(first.outputs[first.first_output], "in.", w.units)},
      {"first_thickness_of", first.first_name},
      {"compared", out.compared_name},
      {"alternatives", alternatives},
      {"summary", {{"columns", summary_header()}, {"rows", summary_rows}}},
      {"percentiles", kPercentileDefinition}};
  if (out.alternatives.size() > 1) j["none_acceptable"] = share(out.none_acceptable);
  add_rows_head(j, sink, job, w.units);
  chart = monte_carlo_chart(out, w.units);
  return j;
}

nlohmann::json values_of(const Plan& plan, std::size_t i) {
  nlohmann::json values = nlohmann::json::object();
  for (std::size_t a = 0; a < plan.axes.size(); ++a) {
    const int k = plan.index(i, a);
    // A negative index means that this candidate has no value on that axis, and the axis is left
    // out of the object.
    if (k >= 0) values[plan.axes[a].target.name()] = plan.value(a, static_cast<std::size_t>(k));
  }
  return values;
}

nlohmann::json run_optimise(const Prepared& w, JobRows& sink, Job& job, std::string& chart) {
  OptimiseRequest r(w.problems.front());
  r.vary = w.lines;
  r.objective = w.objective;
  r.bounds = w.bounds;
  r.most = kMostJobVariants;
  r.control = w.control;
  r.rows = &sink;
  const OptimiseOutcome out = run_optimise(r);
  const StudyProblem& p = r.problem;
  // The best of the ranked, solved again (a handful) for their results.
  nlohmann::json best = nlohmann::json::array();
  // At most 20 entries, and the loop ends at the first candidate whose score is not ok, so it
  // counts on the order having the ranked ones in front. "rank" and "candidate" are counted from
  // 1, k and i from 0.
  for (std::size_t k = 0; k < out.order.size() && best.size() < 20; ++k) {
    const std::size_t i = out.order[k];
    if (!out.scores[i].ok) break;
    const Variant v = solve_variant(p.loaded.problem, out.plan.settings(i));
    best.push_back({{"rank", k + 1},
                    {"candidate", i + 1},
                    {"values", values_of(out.plan, i)},
                    {"ranked", true},
                    {"result", result_of(p.input, v, p.loaded.note, w.units)}});
  }
  nlohmann::json j = {{"plan", out.plan.description},
                      {"objective", objective_name(out.objective)},
                      {"candidates", out.plan.size()},
                      {"done", out.done},
                      {"variants", out.done},
                      {"failed", out.run.failed},
                      {"unacceptable", out.unacceptable},
                      {"unranked", out.unranked},
                      {"best", best},
                      {"winner", best.empty() ? nlohmann::json(nullptr) : best.front()},
                      {"given", {{"line", out.given_line},
                                 {"result", json_in(result_json(Row{p.input, out.given, p.loaded.note}), w.units,
                                                    typed_units(p.loaded.problem))}}}};
  add_rows_head(j, sink, job, w.units);
  // The rows in the order of the ranking, as candidates.csv has them.
  for (std::size_t i : out.order)
    if (i < job.rows.size()) job.order.push_back(static_cast<std::uint32_t>(i));
  // Indexed by row and not by place in the ranking; 0 stands for a row without a rank and is shown
  // as null or an empty cell. The ranks are those among all candidates, so the first kept row need
  // not have rank 1.
  job.ranks.assign(job.rows.size(), 0);
  for (std::size_t i = 0; i < job.rows.size() && i < out.rank_of.size(); ++i)
    job.ranks[i] = static_cast<std::uint32_t>(out.rank_of[i]);
  chart = optimise_chart(out, w.units);
  return j;
}

// Checks what can be seen from the request itself and throws on the first thing wrong, a missing
// key or a wrong JSON type included; start() answers with the message and 400. The problems are
// read before the units, whose default comes from them, and the units before the bounds, which are
// parsed in them.
Prepared prepare(const nlohmann::json& req, unsigned threads) {
  if (!req.is_object()) throw std::runtime_error("the body is a JSON object");
  Prepared w;
  w.kind = req.at("kind").get<std::string>();
  if (w.kind != "sweep" && w.kind != "montecarlo" && w.kind != "optimise")
    throw std::runtime_error("\"kind\": sweep, montecarlo or optimise");
  w.control.threads = threads;
  w.control.interruptible = false;
  w.problems = problems_of(req);
  // Those asked for, or those the problems are written in (as the commands
  // decide when --units is not given).
  w.units = units_of_request(req, units_of_results(w.problems));
  if (w.kind == "montecarlo") {
    w.lines = strings_of(req, "dist");
    if (w.lines.empty()) throw std::runtime_error("a Monte Carlo draws at least one input (\"dist\")");
    const double samples = req.value("samples", 1000.0);
    // Read as a double so that 1e3 is taken as 1000 while 2.5 is refused, as it differs from its
    // floor. Writing the range as a negated test refuses NaN as well.
    if (!(samples >= 1 && samples <= static_cast<double>(kMostJobVariants)) || samples != std::floor(samples))
      throw std::runtime_error("\"samples\": a whole number from 1 to " + std::to_string(kMostJobVariants));
    w.samples = static_cast<std::size_t>(samples);
    w.seed = req.value("seed", std::uint64_t{1});
    return w;
  }
  w.lines = strings_of(req, "vary");
  if (w.kind == "sweep") {
    if (w.lines.empty()) throw std::runtime_error("a sweep varies one or two inputs (\"vary\")");
    return w;
  }
  if (w.problems.size() > 1) throw std::runtime_error("a least-cost design starts from one problem");
  w.objective = parse_objective(req.value("objective", std::string("total")));
  for (const std::string& b : strings_of(req, "min")) w.bounds.push_back(parse_bound(b, true, w.units));
  for (const std::string& b : strings_of(req, "max")) w.bounds.push_back(parse_bound(b, false, w.units));
  return w;
}

// The rows from `offset`, at most `limit`, as a JSON array's text.
std::string page_of(const Job& job, std::size_t offset, std::size_t limit) {
  // The ranking may hold fewer entries than the store has rows, so each kind is paged by its own
  // length. An offset past the end gives "[]".
  const bool ranked = job.kind == "optimise";
  const std::size_t n = ranked ? job.order.size() : job.rows.size();
  std::string s = "[";
  // Comparing k - offset with the limit cannot overflow, as offset + limit could for a very large
  // limit. With 120 rows, offset 100 and limit 50 the page has rows 100 to 119.
  for (std::size_t k = offset; k < n && k - offset < limit; ++k) {
    const std::size_t i = ranked ? job.order[k] : k;
    nlohmann::json row = job.rows.row(i);
    if (ranked) row.insert(row.begin(), job.ranks[i] ? nlohmann::json(job.ranks[i]) : nlohmann::json(nullptr));
    if (k > offset) s += ',';
    s += row.dump();
  }
  return s + "]";
}

}  // namespace

Jobs::Jobs(std::size_t running, std::size_t kept, std::size_t most_bytes)
    : running_(running), kept_(kept), most_bytes_(most_bytes) {}

Jobs::~Jobs() { stop_all(); }

// The caller holds m_. Running jobs count towards `kept` and the budget but are not erased, so it
// may return with too many jobs or too little room. Joining under the lock is short: a finished
// job's thread has set its flag as its last step and no longer needs m_.
void Jobs::forget_old(std::size_t kept, std::size_t room) {
  while (jobs_.size() > kept || bytes_.load() + room > most_bytes_) {
    auto oldest = jobs_.end();
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
      if (it->second->finished && (oldest == jobs_.end() || it->second->started < oldest->second->started)) oldest = it;
    if (oldest == jobs_.end()) return;
    jobs_.erase(oldest);  // joined, and its bytes given back, as it goes
  }
}

// Reserves n bytes of the budget shared by the jobs, or takes nothing and gives false. It may lock
// m_, so the caller must not hold it. With a budget of 100, 90 taken and n = 20, the first try
// fails, old jobs are forgotten until at most 80 are taken, and the second try can succeed.
bool Jobs::take(std::size_t n) {
  for (int tries = 0; tries < 2; ++tries) {
    std::size_t have = bytes_.load();
    while (have + n <= most_bytes_)
      if (bytes_.compare_exchange_weak(have, have + n)) return true;
    if (tries == 0) {
      // Room made by forgetting the oldest finished jobs (never one that runs).
      std::lock_guard lock(m_);
      forget_old(kept_, n);
    }
  }
  return false;
}

// Gives a job's id with 202, or an empty id with the status and the reason. m_ is held from the
// count of running jobs until the new one is in the map, so two requests cannot both take the last
// place.
Jobs::Started Jobs::start(const nlohmann::json& request) {
  std::unique_lock lock(m_);
  if (stopped_) return {"", 503, "the server is stopping"};
  std::size_t running = 0;
  for (const auto& [id, j] : jobs_) running += !j->finished;
  if (running >= running_)
    return {"", 429, std::to_string(running) + " jobs are running: wait for one to end or cancel one"};
  // The processors shared among the jobs that may run at once.
  const unsigned threads = std::max(1u, thread_count(0) / static_cast<unsigned>(std::max<std::size_t>(1, running_)));
  Prepared work;
  try {
    work = prepare(request, threads);
  } catch (const std::exception& e) {
    return {"", 400, e.what()};
  }
  auto job = std::make_shared<Job>();
  job->owner = this;
  job->id = std::to_string(next_++);
  job->kind = work.kind;
  job->units = work.units;
  Job* raw = job.get();
  // The study polls this flag and reports its progress through on_done; both are atomics, so
  // cancel() and reply() need no lock of the job for them.
  work.control.cancelled = [raw] { return raw->cancelled.load(); };
  work.control.on_done = [raw](std::size_t n) { raw->done.store(n); };
  // The study is checked on the job's thread as it starts: a request that
  // cannot run is refused here, before anything is solved.
  auto checked = std::make_shared<std::promise<void>>();
  std::future<void> is_checked = checked->get_future();
  job->thread = std::thread([this, raw, checked, w = std::move(work)]() mutable {
    JobRows sink(*this, *raw, w.units, *checked);
    nlohmann::json result;
    std::string chart;
    std::string state = "done", message;
    try {
      if (w.kind == "sweep") result = run_sweep(w, sink, *raw, chart);
      else if (w.kind == "montecarlo") result = run_monte_carlo(w, sink, *raw, chart);
      else result = run_optimise(w, sink, *raw, chart);
      // The run has returned with a result of what was done, which is kept like that of a finished
      // job; the state alone tells them apart.
      if (raw->cancelled) state = "cancelled";
    } catch (const std::exception& e) {
      // Before begin() the promise is still open and start() waits on it, so the error goes there
      // and the job is dropped. After begin() the client already has an id, and the error becomes
      // the state of the job instead.
      if (!sink.begun()) {
        checked->set_exception(std::current_exception());
        raw->finished.store(true);
        return;
      }
      state = "failed";
      message = e.what();
    }
    // A failed job stores the text "null" as its head. The readers take it as the sign that there
    // is no table, whatever rows were packed before the failure.
    auto head = std::make_shared<const std::string>(result.is_null() ? std::string("null") : result.dump());
    std::shared_ptr<const std::string> chart_kept;
    std::size_t chart_sent = 0;
    if (!result.is_null()) {
      chart_sent = json_string_size(chart);
      chart_kept = std::make_shared<const std::string>(std::move(chart));
    }
    // The charts and statistics are kept whatever the budget: the oldest
    // finished jobs make room for them.
    const std::size_t kept = head->size() + (chart_kept ? chart_kept->size() : 0);
    // Added to the job and to the shared sum alike: the destructor gives back what the job has
    // noted, so the two must grow by the same amount.
    raw->bytes.fetch_add(kept);
    bytes_.fetch_add(kept);
    {
      std::lock_guard l(raw->m);
      raw->state = state;
      raw->message = message;
      raw->head = std::move(head);
      raw->chart = std::move(chart_kept);
      raw->chart_sent = chart_sent;
    }
    // Set after everything else. Whoever sees it true also sees the head, the chart and the
    // complete rows, which do not change any more.
    raw->finished.store(true);
  });
  // Counted among the running while it is checked.
  jobs_[job->id] = job;
  // The wait is done without m_, so that other jobs can be asked for, cancelled or make room while
  // this study is being checked.
  lock.unlock();
  std::string refused;
  try {
    // Returns when begin() has been called, or throws here what the study threw on the job's
    // thread.
    is_checked.get();
  } catch (const std::exception& e) {
    refused = e.what();
  }
  lock.lock();
  if (!refused.empty()) {
    jobs_.erase(job->id);
    return {"", 400, refused};
  }
  // The new job may make one more than are kept, so the oldest finished one goes. The answer is
  // built from the local pointer, not from the map.
  forget_old(kept_, 0);
  return {job->id, 202, "", job->units};
}

// Builds the JSON text from pieces instead of one value, so the head and the chart of a finished
// job are shared with it and not copied for each request. m_ is held just for the lookup and the
// job's own lock just for copying its fields, one after the other.
std::optional<JobReply> Jobs::reply(const std::string& id, std::size_t offset, std::size_t limit) const {
  std::shared_ptr<Job> job;
  {
    std::lock_guard lock(m_);
    const auto it = jobs_.find(id);
    if (it == jobs_.end()) return std::nullopt;
    job = it->second;
  }
  nlohmann::json j = {{"id", job->id},
                      {"kind", job->kind},
                      {"units", units_word(job->units)},
                      {"total", job->total.load()},
                      {"done", job->done.load()}};
  std::shared_ptr<const std::string> head, chart;
  std::size_t chart_sent = 0;
  {
    std::lock_guard l(job->m);
    j["state"] = job->state;
    if (!job->message.empty()) j["message"] = job->message;
    head = job->head;
    chart = job->chart;
    chart_sent = job->chart_sent;
  }
  JobReply r;
  const std::string state = j.dump();
  // Until the job has finished its rows may still be growing, so the reply has the state and
  // nothing of the result.
  if (!head || !job->finished) {
    r.pieces.push_back({std::make_shared<const std::string>(state), 0, state.size()});
    return r;
  }
  // {"id": ..., "result": {HEAD, "chart": CHART, "offset": o, "limit": l, "rows": [...]}}
  auto prefix = std::make_shared<const std::string>(state.substr(0, state.size() - 1) + ",\"result\":");
  r.pieces.push_back({prefix, 0, prefix->size()});
  if (*head == "null" || head->size() < 2) {
    r.pieces.push_back({head, 0, head->size()});
  } else {
    const bool empty = head->size() == 2;  // {}
    // The head loses its brace in the same way; the piece with the rows closes the result. A head
    // of {} needs no comma before the first member added to it.
    r.pieces.push_back({head, 0, head->size() - 1});
    if (chart) {
      auto key = std::make_shared<const std::string>(empty ? "\"chart\":" : ",\"chart\":");
      r.pieces.push_back({key, 0, key->size()});
      // Marked as a JSON string: the piece points at the raw SVG, and the reader escapes it as it
      // is sent.
      r.pieces.push_back({chart, 0, chart->size(), true, chart_sent});
    }
    auto rows = std::make_shared<const std::string>(
        std::string(empty && !chart ? "" : ",") + "\"offset\":" + std::to_string(offset) + ",\"limit\":" + std::to_string(limit) +
        ",\"rows\":" + page_of(*job, offset, limit) + "}");
    r.pieces.push_back({rows, 0, rows->size()});
  }
  auto end = std::make_shared<const std::string>("}");
  r.pieces.push_back({end, 0, 1});
  return r;
}

// Joins and parses the whole reply, chart included, so it costs far more memory than reading the
// pieces in turn.
std::optional<nlohmann::json> Jobs::state(const std::string& id, std::size_t offset, std::size_t limit) const {
  const std::optional<JobReply> r = reply(id, offset, limit);
  if (!r) return std::nullopt;
  return nlohmann::json::parse(r->joined());
}

namespace {

// The command's name for a job's table.
std::string table_name(const std::string& kind) {
  return kind == "sweep" ? "sweep.csv" : kind == "montecarlo" ? "samples.csv" : "candidates.csv";
}

}  // namespace

// Gives the job when its table can be read, or null with `refused` filled: 404 for an unknown id,
// 409 for a job that is running or has no table. The pointer returned keeps the job alive even if
// it is forgotten meanwhile, and its head and rows may then be read without a lock.
std::shared_ptr<Jobs::Job> Jobs::finished_job(const std::string& id, Table& refused) const {
  std::shared_ptr<Job> job;
  {
    std::lock_guard lock(m_);
    const auto it = jobs_.find(id);
    if (it != jobs_.end()) job = it->second;
  }
  if (!job) {
    refused = {404, "", "", "no such job"};
    return nullptr;
  }
  bool has_table = false;
  {
    std::lock_guard l(job->m);
    has_table = job->head && *job->head != "null";
  }
  if (!job->finished || !has_table) {
    refused = {409, "", "", job->finished ? "the job kept no table" : "the job is still running"};
    return nullptr;
  }
  return job;
}

Jobs::Table Jobs::rows_page(const std::string& id, std::size_t offset, std::size_t limit) const {
  Table t;
  const std::shared_ptr<Job> job = finished_job(id, t);
  if (!job) return t;
  const nlohmann::json head = nlohmann::json::parse(*job->head);
  // The counts come from the stored head, so the page reports the rows made as well as those kept,
  // and the chart is not sent along.
  nlohmann::json j = {{"id", job->id},
                      {"columns", head.value("columns", nlohmann::json::array())},
                      {"row_count", head.value("row_count", 0)},
                      {"rows_kept", head.value("rows_kept", 0)},
                      {"offset", offset},
                      {"limit", limit}};
  const std::string text = j.dump();
  t.body = text.substr(0, text.size() - 1) + ",\"rows\":" + page_of(*job, offset, limit) + "}";
  t.name = table_name(job->kind);
  return t;
}

Jobs::Table Jobs::table_csv(const std::string& id) const {
  Table t;
  const std::shared_ptr<Job> job = finished_job(id, t);
  if (!job) return t;
  const bool ranked = job->kind == "optimise";
  const Units units = job->rows.units();
  std::vector<std::string> header;
  // For a least-cost design the rank is written by hand in front of the line that csv_line()
  // makes, in the header as in the rows, so that the columns stay in step.
  if (ranked) header.push_back("rank");
  for (const StudyColumn& c : job->rows.columns()) header.push_back(column_name(c, units));
  std::string& out = t.body;
  out = csv_line(header);
  // As the command writes candidates.csv: the rank of a ranked row, an empty
  // cell before one that is not.
  const std::size_t n = ranked ? job->order.size() : job->rows.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = ranked ? job->order[k] : k;
    if (ranked) out += job->ranks[i] ? std::to_string(job->ranks[i]) + "," : std::string(",");
    out += csv_line(job->rows.cells(i));
  }
  t.name = table_name(job->kind);
  const nlohmann::json head = nlohmann::json::parse(*job->head);
  // When not all rows were kept, the note goes into the message; the status is left alone, since
  // the table in the body is still given.
  if (head.contains("rows_note")) t.message = head["rows_note"].get<std::string>();
  return t;
}

// Only raises the flag and does not wait: the study ends when it next looks at it. True means that
// the id is known, also for a job that had already finished.
bool Jobs::cancel(const std::string& id) {
  std::lock_guard lock(m_);
  const auto it = jobs_.find(id);
  if (it == jobs_.end()) return false;
  it->second->cancelled.store(true);
  return true;
}

// The jobs are copied and m_ released before the joins, because a running job may need m_ in
// take() and would never end. stopped_ is set under the lock, so start() adds no job after the
// copy.
void Jobs::stop_all() {
  std::map<std::string, std::shared_ptr<Job>> all;
  {
    std::lock_guard lock(m_);
    stopped_ = true;
    all = jobs_;
  }
  // All flags are raised before the first join, so the jobs wind down side by side and not one
  // after the other. A thread already joined is passed over, which lets the destructor call this
  // again.
  for (auto& [id, j] : all) j->cancelled.store(true);
  for (auto& [id, j] : all)
    if (j->thread.joinable()) j->thread.join();
}

}  // namespace tolvan::app::serve
