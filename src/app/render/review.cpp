/*
 * Judges solved alternatives and compares their costs, as HTML for the page and as figures for
 * other callers. The comparison starts with periods_differ, which picks the measure for the whole
 * set: total present worth when the analysis periods agree, equivalent uniform annual cost when
 * they do not. cheapest_acceptable finds the reference by that measure, and cost_differences sets
 * each designed alternative against it. Unsolved problems and pure analyses are left out of the
 * comparison, while unacceptable designs are compared but cannot be the cheapest.
 */
#include "app/render/review.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/core/number.h"
#include "app/render/chart.h"
#include "app/core/si_results.h"

namespace tolvan::app {

namespace {

// Gate for the comparisons below: a result that fails it has its period and costs left unread.
bool designed(const engine::Result& r) { return r.status == engine::Status::Ok && r.shape.pavement != engine::Pavement::Analysis; }


}  // namespace

// The selectors match the classes written by findings_box and annual_cost_note, so a class renamed
// there must be renamed here.
const char* const kReviewStyle = R"CSS(
div.findings { border: 2px solid #b07000; background: #fff8e6; padding: 6px 12px; margin: 10px 0; }
div.findings.unacceptable { border: 3px solid #b00000; background: #fff0f0; }
div.findings ul { margin: 4px 0; padding-left: 20px; }
div.findings li.unacceptable { color: #7a0000; }
div.findings code { font-weight: bold; }
p.warning { border-left: 4px solid #b07000; padding-left: 8px; color: #5a3a00; }
)CSS";

std::string findings_box(const engine::Result& r) {
  if (r.findings.empty()) return "";
  const bool bad = r.unacceptable();
  std::string s = std::string("<div class=\"findings") + (bad ? " unacceptable" : "") + "\" role=\"note\"><strong>" +
                  (bad ? "Engineering review: this design is unacceptable" : "Engineering review: to look at") +
                  "</strong><ul>";
  // The first pass writes the unacceptable findings and the second the rest, so the serious ones
  // come first and each group keeps its original order.
  for (int pass = 0; pass < 2; ++pass)
    for (const engine::Finding& f : r.findings) {
      const bool u = f.severity == engine::Severity::Unacceptable;
      if (u != (pass == 0)) continue;
      s += std::string("<li class=\"") + (u ? "unacceptable" : "review") + "\" data-code=\"" +
           std::string(engine::code_name(f.code)) + "\"><code>" + std::string(engine::code_name(f.code)) + "</code> (" + std::string(engine::severity_text(f.severity)) + "): " +
           chart::escape(f.message) + "</li>";
    }
  return s + "</ul></div>";
}

// Each designed result is compared with the one before it, which is enough to find any difference:
// periods 20, 20, 30 return true at the third. Unacceptable designs count too, so one of them can
// switch the whole set to annual cost. With fewer than two designs the answer is false.
bool periods_differ(const std::vector<Alternative>& all) {
  std::optional<float> period;
  for (const Alternative& a : all) {
    if (!designed(a.result)) continue;
    if (period && *period != a.result.analysis_period) return true;
    period = a.result.analysis_period;
  }
  return false;
}

float annual_cost(const Alternative& a) {
  return engine::equivalent_uniform_annual_cost(a.result.costs.total, static_cast<float>(a.problem.value("DISRAT")),
                                                a.result.analysis_period);
}

// Returns a position in `all`, or nullopt when no design is acceptable. The strict comparison
// keeps the first of equals: totals 12, 10, 10 give index 1.
std::optional<std::size_t> cheapest_acceptable(const std::vector<Alternative>& all) {
  const bool annual = periods_differ(all);
  std::optional<std::size_t> best;
  float least = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!designed(all[i].result) || !all[i].result.acceptable()) continue;
    const float v = annual ? annual_cost(all[i]) : all[i].result.costs.total;
    if (!best || v < least) {
      best = i;
      least = v;
    }
  }
  return best;
}

// Gives nothing when there is no acceptable design to measure against. Skipped alternatives make
// the list shorter than `all`, so use `index` to find the alternative, not the position in the
// list.
std::vector<CostDifference> cost_differences(const std::vector<Alternative>& all) {
  const std::optional<std::size_t> best = cheapest_acceptable(all);
  if (!best) return {};
  const bool annual = periods_differ(all);
  // Must be the same measure as in cheapest_acceptable; otherwise the reference would not be the
  // least of the acceptable designs.
  auto compared = [&](const Alternative& a) { return annual ? annual_cost(a) : a.result.costs.total; };
  auto section = [&](const Alternative& a) -> std::optional<float> {
    if (!a.section) return std::nullopt;
    const auto c = section_cost(*a.section, a.problem, a.result);
    if (!c) return std::nullopt;
    return annual ? c->annual : c->total;
  };
  const float least = compared(all[*best]);
  const std::optional<float> least_section = section(all[*best]);
  std::vector<CostDifference> out;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!designed(all[i].result)) continue;
    CostDifference d;
    d.index = i;
    d.cheapest = *best;
    d.value = compared(all[i]);
    // An unacceptable design may cost less than the reference and then has a negative difference:
    // 18 against 20 gives -2 and -10 percent. The subtraction is done in long double and rounded
    // once to float.
    d.difference = static_cast<float>(static_cast<long double>(d.value) - least);
    d.percent = static_cast<double>((static_cast<long double>(d.value) - least) / least * 100);
    d.section_value = section(all[i]);
    // Needs a section cost on both sides; without one the difference is left unset.
    if (d.section_value && least_section)
      d.section_difference = static_cast<float>(static_cast<long double>(*d.section_value) - *least_section);
    out.push_back(d);
  }
  return out;
}

std::string annual_cost_note(const std::vector<Alternative>& all, Units units) {
  if (!periods_differ(all)) return "";
  const Figure money = figure_in(1, "$/SY", units);
  std::string s = "<p class=\"warning\" role=\"note\"><strong>The analysis periods differ:</strong> net present "
                  "values over different periods do not compare. The alternatives are compared by their equivalent "
                  "uniform annual cost (the net present value times the capital recovery factor of the period and "
                  "the discount rate); the cheapest is marked by it.</p>";
  s += "<table class=\"annual\"><thead><tr><th>alternative</th><th>analysis period (years)</th><th>discount rate "
       "(percent)</th><th>equivalent uniform annual cost (" + money.unit + " a year)</th></tr></thead><tbody>";
  for (const Alternative& a : all) {
    if (!designed(a.result)) continue;
    s += "<tr><th scope=\"row\">" + chart::escape(label_of(a)) + "</th><td class=\"num\">" +
         fixed_text(a.result.analysis_period, 2) + "</td><td class=\"num\">" + fixed_text(a.problem.value("DISRAT"), 2) +
         "</td><td class=\"num\">" + fixed_text(annual_cost(a) * money.value, 2) + (a.result.acceptable() ? "" : " (unacceptable)") +
         "</td></tr>";
  }
  return s + "</tbody></table>";
}

}  // namespace tolvan::app
