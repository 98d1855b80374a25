#include "app/operations/optimise.h"

#include "app/operations/input_names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "app/core/columns.h"
#include "app/core/si_results.h"

namespace tolvan::app {

namespace {


// The value index of v among the sorted values.
int position(const std::vector<double>& sorted, double v) {
  // v has to be one of the values: for any other, lower_bound gives the next larger one's index,
  // or the size.
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), v);
  return static_cast<int>(it - sorted.begin());
}

// Whole years from 5 while below `to`, then `to` itself.
std::vector<double> periods_up_to(double to) {
  std::vector<double> v;
  // 7.5 gives 5, 6, 7, 7.5; anything up to 5 gives that single value.
  for (double y = 5; y < to; y += 1) v.push_back(y);
  v.push_back(to);
  return v;
}

// How many periods periods_up_to(to) gives, counted without making them.
unsigned long long count_up_to(double to) {
  // For 7.5 this is ceil(2.5) + 1 = 4, the length of 5, 6, 7, 7.5. It has to change together with
  // periods_up_to.
  return to > 5 ? static_cast<unsigned long long>(std::ceil(to - 5)) + 1 : 1;
}

// The strategy plan's candidates counted before one is made: an analysis
// period of thousands of years asks millions, and a year counter of doubles
// stops growing past 2^53, so it is refused here with the count. With
// `overlay_periods`, each initial period shorter than the analysis period
// has as many first overlay periods as whole years from 5 fit in what is
// left; otherwise one candidate an initial period.
void refuse_large_strategy(double period, bool overlay_periods) {
  auto refuse = [&](const std::string& count) {
    throw std::runtime_error("an analysis period of " + number_text(period) + " years gives " + count +
                             " strategies; at most " + grouped(kMaxCandidates) +
                             " are solved: give --vary with narrower ranges");
  };
  if (!std::isfinite(period)) refuse("no finite number of");
  if (period - 5 > static_cast<double>(kMaxCandidates)) {
    char buf[64];
    const long double m = static_cast<long double>(period) - 4;
    std::snprintf(buf, sizeof buf, "about %.3Le", overlay_periods ? m * m / 2 : m);
    refuse(buf);
  }
  // At most a million initial periods here: counted one by one.
  unsigned long long n = 0;
  const unsigned long long initials = count_up_to(period);
  for (unsigned long long i = 0; i < initials; ++i) {
    const double p = i + 1 < initials ? 5.0 + static_cast<double>(i) : period;
    n += overlay_periods && p < period
             ? count_up_to(static_cast<double>(static_cast<float>(period) - static_cast<float>(p)))
             : 1;
  }
  if (n > kMaxCandidates) refuse(grouped(n));
}

// Also words thicknesses in inches, in out_of_bounds.
std::string cost_text(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

}  // namespace

Objective parse_objective(std::string_view text) {
  if (text == "total") return Objective::Total;
  if (text == "initial") return Objective::Initial;
  throw std::runtime_error("--objective " + std::string(text) + ": give total or initial");
}

std::string objective_name(Objective o) {
  return o == Objective::Total ? "total net present value" : "initial construction cost";
}

// Reads the costs without looking at the status, so the result must have solved; score_of calls it
// only then.
float objective_of(const engine::Result& r, Objective o) {
  return o == Objective::Total ? r.costs.total : r.costs.initial_construction;
}

// The settings point into this plan's axes, so the plan must outlive them and its axes must stay
// as they are. A negative index means the candidate leaves that input alone, and no setting is
// made for it.
std::vector<Setting> Plan::settings(std::size_t candidate) const {
  std::vector<Setting> s;
  for (std::size_t a = 0; a < axes.size(); ++a) {
    const int k = index(candidate, a);
    if (k >= 0) s.push_back({&axes[a].target, axes[a].values[static_cast<std::size_t>(k)]});
  }
  return s;
}

// Indices are stored end to end in one flat vector, so each call must pass exactly one per axis,
// in axis order.
void Plan::add(std::span<const int> indices) {
  points_.insert(points_.end(), indices.begin(), indices.end());
  ++count_;
}

namespace {

// Whether an axis's values were given in SI: a named input with an SI unit
// of a plan given in SI.
bool given_in_si(const Plan& plan, const Vary& v) {
  return plan.units == Units::SI && !v.target.exact() && conversion_of(v.target.input()->unit);
}

}  // namespace

std::string Plan::value_text(std::size_t axis, std::size_t k) const {
  const Vary& v = axes[axis];
  if (given_in_si(*this, v)) return number(static_cast<float>(to_units(v.values[k], v.target.input()->unit, Units::SI)));
  return v.target.cell(v.stored[k]);
}

double Plan::value(std::size_t axis, std::size_t k) const {
  const Vary& v = axes[axis];
  if (given_in_si(*this, v))
    return number_value(static_cast<float>(to_units(v.values[k], v.target.input()->unit, Units::SI)));
  return v.stored[k];
}

Plan grid_plan(std::span<const std::string> options, const engine::Problem& base, std::size_t most,
               const std::optional<TrafficCount>& count, Units units) {
  if (options.empty()) throw std::runtime_error("no --vary given");
  Plan plan;
  // The number of combinations first: a grid too large is refused before
  // its values are checked one by one.
  const unsigned long long n = count_grid(options, most, "candidates");
  // Then every value checked against the problem, and no input varied twice.
  plan.axes = make_grid(options, base, count, units).vary;
  plan.units = units;
  std::vector<int> idx(plan.axes.size());
  for (unsigned long long i = 0; i < n; ++i) {
    unsigned long long r = i;
    for (std::size_t a = plan.axes.size(); a-- > 0;) {
      const auto k = plan.axes[a].values.size();
      idx[a] = static_cast<int>(r % k);
      r /= k;
    }
    plan.add(idx);
  }
  std::string d;
  for (std::size_t a = 0; a < plan.axes.size(); ++a) {
    const Vary& v = plan.axes[a];
    if (!d.empty()) d += ", ";
    d += v.target.name() + " " + plan.value_text(a, 0);
    if (v.values.size() > 1)
      d += " to " + plan.value_text(a, v.values.size() - 1) + " (" + std::to_string(v.values.size()) + " values)";
  }
  plan.description = d;
  return plan;
}

// Varies the initial period and, where a flexible overlay follows, the first overlay's period too.
// Without such an overlay the plan has a single axis.
Plan strategy_plan(const engine::Problem& base) {
  const engine::Shape shape = base.shape();
  if (shape.pavement == engine::Pavement::Analysis)
    throw std::runtime_error("an analysis-only problem designs no pavement: there is no strategy to choose (give --vary)");
  const bool rigid = shape.pavement == engine::Pavement::Rigid;
  const std::string initial = rigid ? "PPRIP" : "PPFIP";
  const double period = base.value("PERIOD");
  refuse_large_strategy(period, false);  // before the initial periods are made
  const std::vector<double> initials = periods_up_to(period);

  // The problem as it stands may have no overlay (its initial pavement
  // serving the whole analysis period): an initial period shorter than the
  // analysis period needs the overlay records all the same.
  engine::Problem with_overlay = base;
  if (initials.size() > 1 && shape.overlay == engine::OverlayKind::None) {
    // Tried on a copy with the shortest initial period, which calls for an overlay if any does;
    // base stays as it was given.
    with_overlay.set(initial, initials.front());
    if (!with_overlay.ok())
      throw std::runtime_error(base.file_name() + ": its initial pavement serves the whole analysis period and it has "
                               "no overlay records, so no shorter initial period can be solved; add the overlay "
                               "code, overlay and overlay cost records, or give --vary");
  }
  // An analysis period of 5 years or less has a single initial period, itself, so no overlay is
  // looked for.
  const bool flexible_overlay = initials.size() > 1 && with_overlay.shape().overlay == engine::OverlayKind::Flexible;
  // A rigid initial pavement takes one overlay period for each initial period, so its count is
  // still the one checked above.
  refuse_large_strategy(period, flexible_overlay && !rigid);

  Plan plan;
  plan.axes.push_back(Vary{Target::parse(initial), initials, {}});
  bind_vary(plan.axes[0], base);
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s in whole years from 5 to the analysis period (%s years)", initial.c_str(),
                number_text(period).c_str());
  plan.description = buf;
  // One candidate for each initial period, and PPFOV1 is not varied.
  if (!flexible_overlay) {
    for (int i = 0; i < static_cast<int>(initials.size()); ++i) plan.add(std::span<const int>(&i, 1));
    return plan;
  }
  // The first overlay's periods: those of every initial period together.
  std::vector<double> overlays;
  // What is left of the analysis period after an initial period, and the
  // first overlay's periods asked for it. A rigid initial pavement gets no
  // second overlay: its first overlay serves all that is left, and a shorter
  // period would only design it for less traffic than it carries.
  auto left_after = [&](double p) { return static_cast<double>(static_cast<float>(period) - static_cast<float>(p)); };
  auto overlay_periods = [&](double p) {
    return rigid ? std::vector<double>{left_after(p)} : periods_up_to(left_after(p));
  };
  for (double p : initials)
    if (p < period)
      for (double q : overlay_periods(p)) overlays.push_back(q);
  // position searches this list by bisection, so it must be sorted, and without duplicates each
  // period has one index. Every period looked up later comes from the same lambda, so it is found
  // exactly.
  std::sort(overlays.begin(), overlays.end());
  overlays.erase(std::unique(overlays.begin(), overlays.end()), overlays.end());
  plan.axes.push_back(Vary{Target::parse("PPFOV1"), overlays, {}});
  // Bound to the copy, since base itself may have no overlay.
  bind_vary(plan.axes[1], with_overlay);
  if (rigid) {
    plan.description += ", PPFOV1 what is left of it";
    // The overlay period follows from the initial one here, so a second chart axis would add
    // nothing; the chart runs over the initial period alone.
    plan.chart_axes = 1;
  } else {
    plan.description += ", PPFOV1 in whole years from 5 to what is left";
  }
  for (std::size_t i = 0; i < initials.size(); ++i) {
    // An initial period that lasts the whole analysis period has no overlay: -1 leaves PPFOV1
    // unwritten.
    if (initials[i] >= period) {
      const int idx[2] = {static_cast<int>(i), -1};
      plan.add(idx);
      continue;
    }
    // For 12 years, initial period 5 leaves 7 and pairs with 5, 6 and 7; 6 pairs with 5 and 6; 7
    // pairs with 5; and 8 to 11 pair only with the 4 to 1 years left. With 12 itself that makes 11
    // candidates.
    for (double q : overlay_periods(initials[i])) {
      const int idx[2] = {static_cast<int>(i), position(overlays, q)};
      plan.add(idx);
    }
  }
  return plan;
}

std::optional<std::string> unbuildable(const engine::Result& r) {
  if (r.status != engine::Status::Ok || !r.unacceptable()) return std::nullopt;
  std::string why = "not ranked (unacceptable):";
  for (const engine::Finding& f : r.findings)
    if (f.severity == engine::Severity::Unacceptable) why += " " + std::string(engine::code_name(f.code)) + ": " + f.message;
  return why;
}

namespace {

constexpr std::string_view kBoundNames = "TH(1) to TH(5), THPCC, THSB, THFOV1, THFOV2 or THROV1";

// Changes ASCII letters only, so the result does not depend on the locale.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

}  // namespace

// Looks a thickness up by its bound name, in any case. nullopt covers a failed result as well as a
// thickness this design does not have, such as THPCC for a flexible pavement.
std::optional<float> result_thickness(const engine::Result& r, std::string_view name) {
  if (r.status != engine::Status::Ok) return std::nullopt;
  const std::string n = upper(name);
  // Exactly five characters, TH(1) to TH(5); the digit minus one is the layer's index, which must
  // still exist in this result.
  if (n.size() == 5 && n.rfind("TH(", 0) == 0 && n[4] == ')' && n[3] >= '1' && n[3] <= '5') {
    const auto k = static_cast<std::size_t>(n[3] - '1');
    if (k < r.layers.size()) return r.layers[k].thickness;
    return std::nullopt;
  }
  const bool rigid = r.shape.pavement == engine::Pavement::Rigid;
  if (n == "THPCC" && rigid) return r.slab_thickness;
  if (n == "THSB" && rigid) return r.subbase_thickness;
  for (std::size_t k = 0; k < r.overlays.size(); ++k) {
    const bool flexible = r.overlays[k].kind == engine::OverlayKind::Flexible;
    // Flexible overlays are numbered by their place, THFOV1 and then THFOV2, while a rigid one
    // answers only as THROV1 and only in first place.
    if ((flexible && n == "THFOV" + std::to_string(k + 1)) || (!flexible && k == 0 && n == "THROV1"))
      return r.overlays[k].thickness;
  }
  return std::nullopt;
}

// Splits at the first equals sign and keeps the value in the units given, unconverted;
// out_of_bounds converts the design's thickness instead.
Bound parse_bound(std::string_view text, bool is_min, Units units) {
  const std::string option = is_min ? "--min" : "--max";
  const auto eq = text.find('=');
  Bound b;
  b.is_min = is_min;
  b.units = units;
  if (eq == std::string_view::npos || eq == 0)
    throw std::runtime_error(option + " " + std::string(text) + ": give NAME=VALUE, the name one of " +
                             std::string(kBoundNames));
  b.name = upper(text.substr(0, eq));
  const std::string value(text.substr(eq + 1));
  char* end = nullptr;
  b.value = std::strtod(value.c_str(), &end);
  // strtod stops at the first character it cannot use, so trailing text is refused. An empty value
  // needs its own test because its end is also the terminator. isfinite turns away "inf", "nan"
  // and values too large for a double.
  if (value.empty() || *end != '\0' || !std::isfinite(b.value))
    throw std::runtime_error(option + " " + std::string(text) + ": " + value + " is not a number");
  // These are the names result_thickness can answer. A new one has to go in there, in kBoundNames
  // and in the suggestion list below as well.
  const bool known = b.name == "THPCC" || b.name == "THSB" || b.name == "THFOV1" || b.name == "THFOV2" ||
                     b.name == "THROV1" ||
                     (b.name.size() == 5 && b.name.rfind("TH(", 0) == 0 && b.name[4] == ')' && b.name[3] >= '1' &&
                      b.name[3] <= '5');
  if (!known)
    throw std::runtime_error(option + " " + std::string(text) + ": " + b.name + " is no thickness of a design" +
                             did_you_mean(b.name, std::vector<std::string>{"TH(1)", "TH(2)", "TH(3)", "TH(4)", "TH(5)",
                                                                           "THPCC", "THSB", "THFOV1", "THFOV2",
                                                                           "THROV1"}) +
                             "; give " + std::string(kBoundNames));
  return b;
}

std::optional<std::string> out_of_bounds(const engine::Result& r, std::span<const Bound> bounds) {
  for (const Bound& b : bounds) {
    const std::optional<float> t = result_thickness(r, b.name);
    // A bound on a thickness the design does not have leaves the design in: a --min on THSB
    // excludes no flexible pavement.
    if (!t) continue;
    // Both sides are compared as floats. The float nearest 3.1 is slightly below the double 3.1,
    // so against an unrounded limit a design of exactly 3.1 would count as below --min 3.1.
    const auto limit = static_cast<float>(b.value);
    const auto shown = static_cast<float>(figure_in(*t, "in.", b.units).value);
    if (b.is_min ? shown < limit : shown > limit)
      return "not ranked: " + b.name + " " + (b.units == Units::SI ? si_text(*t, "in.") : cost_text(shown) + " in.") +
             " is " +
             (b.is_min ? "below --min " : "above --max ") +
             b.name + "=" + number_text(b.value);
  }
  return std::nullopt;
}

std::string edge_notice(const Plan& plan, std::size_t winner) {
  std::string s;
  for (std::size_t a = 0; a < plan.axes.size(); ++a) {
    const Vary& v = plan.axes[a];
    const int k = plan.index(winner, a);
    if (k < 0 || v.stored.size() < 3) continue;
    const bool low = k == 0, high = static_cast<std::size_t>(k) + 1 == v.stored.size();
    if (!low && !high) continue;
    s += (s.empty() ? "" : ", ") + v.target.name() + " = " + plan.value_text(a, static_cast<std::size_t>(k)) +
         (low ? " (the lowest value)" : " (the highest value)");
  }
  if (s.empty()) return s;
  return "notice: the winner lies on the edge of the grid at " + s +
         ": the least may lie beyond it; widen the range there";
}

std::string rounded_text(const engine::Result& r, double step, Units units) {
  if (!(step > 0) || r.status != engine::Status::Ok) return "";
  std::string s;
  const bool si = units == Units::SI;
  auto add = [&](const std::string& what, float customary) {
    const auto designed = static_cast<float>(figure_in(customary, "in.", units).value);
    // Within the last digit of the columns (a 50 mm minimum overlay given in
    // SI, 1.969 in., builds as 50 mm).
    const double up = to_build(customary, step, units);
    char buf[96];
    std::snprintf(buf, sizeof buf, si ? "%s %.1f mm (designed %.1f)" : "%s %.2f in. (designed %.2f)", what.c_str(), up,
                  static_cast<double>(designed));
    s += (s.empty() ? "" : ", ") + std::string(buf);
  };
  // Every layer given: the bottom one is designed all the same.
  bool all_given = !r.layers.empty();
  for (const auto& l : r.layers) all_given = all_given && l.specified > 0;
  for (std::size_t k = 0; k < r.layers.size(); ++k)
    if (!(r.layers[k].specified > 0) || (all_given && k + 1 == r.layers.size()))
      add("layer " + std::to_string(k + 1), r.layers[k].thickness);
  if (r.shape.pavement == engine::Pavement::Rigid) add("slab", r.slab_thickness);
  for (std::size_t k = 0; k < r.overlays.size(); ++k) add("overlay " + std::to_string(k + 1), r.overlays[k].thickness);
  return s;
}

// Sorts a variant into one of three states: ok, unbuildable (solved, but unacceptable or out of
// bounds), or neither, which is a failed solve. The figures are filled in only when ok, the one
// case where ranks_before compares them.
Score score_of(std::size_t index, const Variant& v, Objective o, std::span<const Bound> bounds) {
  Score s;
  s.index = index;
  s.unbuildable = v.outcome == VariantOutcome::Ok &&
                  (unbuildable(v.result).has_value() || out_of_bounds(v.result, bounds).has_value());
  s.ok = v.outcome == VariantOutcome::Ok && !s.unbuildable;
  if (s.ok) {
    s.objective = objective_of(v.result, o);
    s.structure = structure_thickness(v.result);
    s.overlays = overlay_thickness(v.result);
  }
  return s;
}

// Usable candidates come first, then the lower objective, the thinner structure and the thinner
// overlays. The index settles what is left, so ties fall in plan order and the result does not
// depend on the sort being stable.
bool ranks_before(const Score& a, const Score& b) {
  if (a.ok != b.ok) return a.ok;
  if (a.ok) {
    if (a.objective != b.objective) return a.objective < b.objective;
    if (a.structure != b.structure) return a.structure < b.structure;
    if (a.overlays != b.overlays) return a.overlays < b.overlays;
  }
  return a.index < b.index;
}

// Candidates that are not ok stay in the list, at its end, so the first entry is a winner only if
// its score is ok.
std::vector<std::size_t> ranking(std::vector<Score> scores) {
  std::sort(scores.begin(), scores.end(), ranks_before);
  std::vector<std::size_t> order;
  order.reserve(scores.size());
  for (const Score& s : scores) order.push_back(s.index);
  return order;
}

}  // namespace tolvan::app
