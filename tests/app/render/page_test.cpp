// The pictures of `tolvan report` and `tolvan draw` on every example and
// whole-run fixture: the cross-section well-formed with one band per layer,
// slab, subbase and overlay, each to scale and labelled; the serviceability
// curve, read back from the drawing through its axis, ending each
// performance period at the terminal serviceability (above it where a
// minimum thickness governs); the costs summing to the net present value;
// the page self-contained, the report text clean, failures shown; the
// commands writing what the functions draw.
#include "app/core/digest.h"
#include "app/render/page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

#include "app/render/chart.h"
#include "app/companion_support.h"
#include "app/render/review.h"
#include "app/render/section.h"
#include "app/render/page_parts.h"
#include "app/core/traffic_counts.h"
#include "app/operations/toml_problem.h"
#include "app/core/si_results.h"
#include "app/xml_check.h"

namespace {

using tolvan::app::Alternative;
using tolvan::app::evaluate;
using tolvan::test::xml_problem;
using tolvan::testing::sample_inputs;
using tolvan::testing::Scratch;
using tolvan::testing::slurp;
using tolvan::testing::spit;
namespace engine = tolvan::engine;

// The full path goes to evaluate and the short name to the parser. Tests that later pick out an
// alternative by the end of its source, as the comparison test does with "FLEX.DAT", depend on the
// path being passed here.
Alternative load(const tolvan::testing::Sample& s) {
  return evaluate(s.path.string(), engine::Problem::read(slurp(s.path), s.name));
}

// Every match of a regular expression with one group, as numbers.
std::vector<double> numbers(const std::string& s, const std::string& re) {
  // Values come back in document order, so callers can pair the i-th match with the i-th band,
  // stage or layer. A captured text that does not begin with a number makes std::stod throw, which
  // fails the test; this is why the patterns capture runs of digits, signs and points.
  std::vector<double> v;
  // The regex needs a name of its own because std::sregex_iterator keeps a pointer to it while
  // iterating; a temporary would be gone before the first increment.
  const std::regex r(re);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), r); it != std::sregex_iterator(); ++it)
    v.push_back(std::stod((*it)[1]));
  return v;
}

// Matches are counted without overlap, since the search resumes after the whole of the last match:
// "aa" is found twice in "aaaa". The text looked for must not be empty, because the position would
// then stand still and the loop would not end.
std::size_t count_of(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

// Checks a picture in two ways: as XML, by the test's own checker and through xmllint, and for
// numbers that failed to compute. printf and the streams write those as nan or inf, which is still
// well-formed XML, so they are searched for where a number can start, after a quote in an
// attribute or after a space in a path. Label text in a picture checked here must therefore have
// no word that begins with "inf" or "nan" after a space.
void expect_clean_svg(const std::string& svg, const std::string& what) {
  EXPECT_EQ(xml_problem(svg), "") << what;
  bool ran = false;
  EXPECT_EQ(tolvan::test::xmllint_problem(svg, ran), "") << what;
  for (const char* bad : {"\"nan", "\"-nan", " nan", "\"inf", "\"-inf", " inf", "<script"}) EXPECT_EQ(svg.find(bad), std::string::npos) << what << ": " << bad;
}

// A linear axis read back from a chart: the pixel of each tick label and its value.
struct Axis {
  // Left at zero, the two coefficients turn any pixel into the value 0; that is what a chart with
  // fewer than two tick labels yields.
  double a = 0, b = 0;  // value = a + b * pixel
  double operator()(double pixel) const { return a + b * pixel; }
};

// The y axis of a chart from its tick labels (drawn 4 px below the tick line).
Axis y_axis(const std::string& svg) {
  // The "end" anchor tells the labels of the y axis from those of the x axis, which share the
  // class "tick". The attributes are matched in the order in which the chart writes them, so
  // reordering them there leaves this function without ticks.
  const std::regex r("<text x=\"[-0-9.]+\" y=\"([-0-9.]+)\" text-anchor=\"end\" class=\"tick\">([-0-9.]+)</text>");
  std::vector<std::pair<double, double>> t;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), r); it != std::sregex_iterator(); ++it)
    t.emplace_back(std::stod((*it)[1]) - 4, std::stod((*it)[2]));
  if (t.size() < 2) return {};
  // The first and the last tick give the longest base for the slope, so rounding in the written
  // coordinates matters least. With the value 0 at pixel 200 and 5 at pixel 100, b is -0.05 and a
  // is 10, and a point at pixel 160 reads as 2. The slope is negative because pixels grow
  // downwards.
  const auto& [p0, v0] = t.front();
  const auto& [p1, v1] = t.back();
  Axis ax;
  ax.b = (v1 - v0) / (p1 - p0);
  ax.a = v0 - ax.b * p0;
  return ax;
}

// The x axis from the labels under the plot ("middle"-anchored ticks).
Axis x_axis(const std::string& svg) {
  // Here the pixel is taken as written, without the 4 px correction of the y axis, because a label
  // anchored in the middle has its x on the tick itself.
  const std::regex r("<text x=\"([-0-9.]+)\" y=\"[-0-9.]+\" text-anchor=\"middle\" class=\"tick\">([-0-9.]+)</text>");
  std::vector<std::pair<double, double>> t;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), r); it != std::sregex_iterator(); ++it)
    t.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  if (t.size() < 2) return {};
  Axis ax;
  ax.b = (t.back().second - t.front().second) / (t.back().first - t.front().first);
  ax.a = t.front().second - ax.b * t.front().first;
  return ax;
}

// The part of the SVG inside the series group of this name.
std::string series_group(const std::string& svg, const std::string& name) {
  // The group is cut at the first closing tag after its start, so a series group must not contain
  // another group. When the name is not found the result is empty, numbers() then finds nothing in
  // it, and the size checks of the callers fail instead of comparing values from another series.
  const std::size_t at = svg.find("<g class=\"series\" data-name=\"" + name + "\">");
  if (at == std::string::npos) return {};
  return svg.substr(at, svg.find("</g>", at) - at);
}

TEST(PageCrossSection, OneBandPerLayerSlabSubbaseAndOverlayToScaleAndLabelled) {
  // Counts the samples that were really compared. Failed and analysis runs are skipped below, and
  // without the floor at the end the test would pass even if it skipped them all.
  int drawn = 0;
  for (const auto& s : sample_inputs()) {
    SCOPED_TRACE(s.name);
    const Alternative a = load(s);
    const auto& r = a.result;
    if (r.status != engine::Status::Ok || r.shape.pavement == engine::Pavement::Analysis) continue;
    ++drawn;
    const std::string svg = tolvan::app::cross_section(r);
    expect_clean_svg(svg, s.name);
    // Bands from the top: the overlays, last placed first, then the structure.
    std::vector<std::pair<std::string, float>> want;
    // Counting down with the test before the decrement keeps the unsigned index from wrapping: two
    // overlays are visited as 1 and 0, and an empty list is not entered.
    for (std::size_t k = r.overlays.size(); k-- > 0;) want.emplace_back("overlay", r.overlays[k].thickness);
    // A rigid design keeps its two thicknesses in fields of their own, whereas a flexible one
    // lists its structure in layers from the top down.
    if (r.shape.pavement == engine::Pavement::Rigid) {
      want.emplace_back("slab", r.slab_thickness);
      want.emplace_back("subbase", r.subbase_thickness);
    } else {
      for (const auto& l : r.layers) want.emplace_back("layer", l.thickness);
    }
    // The groups are kind, thickness, y and height, in that order. The thickness attribute holds
    // the designed figure and the height holds pixels, so the label data and the geometry can be
    // checked against each other through the scale.
    const std::regex band("<rect class=\"band\" data-kind=\"([a-z]+)\" data-thickness=\"([-0-9.e+]+)\" x=\"[-0-9.]+\" "
                          "y=\"([-0-9.]+)\" width=\"[-0-9.]+\" height=\"([-0-9.]+)\"");
    // at(0) throws when the scale attribute is absent, where plain indexing would read past an
    // empty vector.
    const double per_inch = numbers(svg, "data-px-per-inch=\"([0-9.]+)\"").at(0);
    std::size_t i = 0;
    // A negative value marks that no band has been seen yet, so the first one sets the starting
    // height and the following ones are held to the bottom edge of the band above.
    double next_y = -1;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), band); it != std::sregex_iterator(); ++it, ++i) {
      // A surplus band stops the test here, before want is indexed past its end; too few bands are
      // caught by the count after the loop.
      ASSERT_LT(i, want.size());
      EXPECT_EQ((*it)[1].str(), want[i].first);
      // The comparison allows a few units in the last place of a float, so the picture has to
      // write the thickness with enough digits to read back as the same float, not rounded as in
      // the label.
      EXPECT_FLOAT_EQ(std::stof((*it)[2]), want[i].second);
      const double y = std::stod((*it)[3]), h = std::stod((*it)[4]);
      EXPECT_NEAR(h, std::max(0.0f, want[i].second) * per_inch, 0.011) << "band " << i;
      if (next_y >= 0) {
        EXPECT_NEAR(y, next_y, 0.011) << "bands stacked without gaps";
      }
      next_y = y + h;
    }
    EXPECT_EQ(i, want.size());
    // Labels: one per band, with its description or type, thickness and (overlays) year.
    EXPECT_EQ(count_of(svg, "class=\"band-label\""), want.size());
    for (const auto& l : r.layers) {
      char t[32];
      std::snprintf(t, sizeof t, "%.2f in.", l.thickness);
      // Descriptions are searched for in their escaped form, since characters such as & and <
      // cannot stand as they are in SVG text.
      EXPECT_NE(svg.find(tolvan::app::chart::escape(l.description)), std::string::npos) << l.description;
      EXPECT_NE(svg.find(t), std::string::npos) << t;
    }
    for (const auto& o : r.overlays) {
      char y[48];
      std::snprintf(y, sizeof y, "placed in year %.1f", o.year_placed);
      EXPECT_NE(svg.find(y), std::string::npos) << y;
    }
    if (r.shape.pavement == engine::Pavement::Rigid) {
      EXPECT_NE(svg.find("effective k = "), std::string::npos);
      EXPECT_NE(svg.find(r.slab_type), std::string::npos);
    } else {
      EXPECT_NE(svg.find("effective MR = "), std::string::npos);
    }
  }
  EXPECT_GE(drawn, 12) << "examples and fixtures of every designed shape";
}

TEST(PageCrossSection, AThickStructureIsScaledDownAndSeveralOnAPageHaveTheirOwnIds) {
  engine::Result r;
  r.shape.pavement = engine::Pavement::Flexible;
  r.layers.resize(2);
  r.layers[0].thickness = 10;
  r.layers[1].thickness = 90;  // 100 in. in 420 px
  r.roadbed_modulus = 5000;
  const std::string svg = tolvan::app::cross_section(r, 720, "p7-");
  expect_clean_svg(svg, "thick");
  EXPECT_NEAR(numbers(svg, "data-px-per-inch=\"([0-9.]+)\"").at(0), 4.2, 1e-9);
  EXPECT_NE(svg.find("id=\"p7-granular\""), std::string::npos);
  EXPECT_EQ(svg.find("id=\"granular\""), std::string::npos);
  // A negative thickness a design leaves standing is a band of a fixed
  // height below the structure drawn to scale, so that it is seen.
  r.layers[1].thickness = -2;
  const std::string neg = tolvan::app::cross_section(r);
  EXPECT_NE(neg.find("data-thickness=\"-2\" x=\"62\" y=\"204\" width=\"240\" height=\"12\""), std::string::npos)
      << neg.substr(0, 1500);
}

TEST(PageServiceability, TheDrawnCurveEndsEachPeriodAtItsTerminalUnlessAMinimumGoverns) {
  int ends = 0, raised = 0;
  for (const auto& s : sample_inputs()) {
    SCOPED_TRACE(s.name);
    const Alternative a = load(s);
    const std::string svg = tolvan::app::serviceability_svg(a);
    if (a.result.status != engine::Status::Ok || a.result.shape.pavement == engine::Pavement::Analysis) {
      EXPECT_EQ(svg, "");
      continue;
    }
    expect_clean_svg(svg, s.name);
    const Axis ys = y_axis(svg), xs = x_axis(svg);
    const std::string g = series_group(svg, "end of a performance period");
    const std::vector<double> cx = numbers(g, "<circle class=\"marker\" cx=\"([-0-9.]+)\"");
    const std::vector<double> cy = numbers(g, "<circle class=\"marker\" cx=\"[-0-9.]+\" cy=\"([-0-9.]+)\"");
    const auto& stages = a.history.stages;
    ASSERT_EQ(cy.size(), stages.size());
    for (std::size_t k = 0; k < stages.size(); ++k) {
      const auto& st = stages[k];
      const double psi = ys(cy[k]);
      EXPECT_NEAR(xs(cx[k]), st.end, 0.01) << st.name;
      if (st.raised_to_minimum) {
        ++raised;
        EXPECT_GT(psi, st.terminal + 0.01) << st.name << " was raised to a minimum";
      } else if (!st.specified) {
        ++ends;
        EXPECT_NEAR(psi, st.terminal, 0.05) << st.name;
      }
      // The curve itself passes through the end of the period.
      char at[64];
      std::snprintf(at, sizeof at, " L%s %s", (std::regex_replace(std::to_string(cx[k]), std::regex("\\.?0+$"), "")).c_str(),
                    (std::regex_replace(std::to_string(cy[k]), std::regex("\\.?0+$"), "")).c_str());
      EXPECT_NE(series_group(svg, "design curve").find(at), std::string::npos) << at;
    }
    // The initial serviceability at the start of each stage: the overlay raises it again.
    const std::string line = series_group(svg, "design curve");
    const std::vector<double> py = numbers(line, "[ML][-0-9.]+ ([-0-9.]+)");
    ASSERT_FALSE(py.empty());
    EXPECT_NEAR(ys(py.front()), stages.front().initial, 0.01);
    // The environmental loss is drawn as its own band where there is any.
    bool env = false;
    for (const auto& st : stages)
      for (const auto& p : st.points) env = env || p.environmental_loss > 0;
    EXPECT_EQ(svg.find("data-name=\"swelling and frost heave loss\"") != std::string::npos, env);
    EXPECT_NE(svg.find("analysis period"), std::string::npos);
  }
  EXPECT_GE(ends, 15);
  EXPECT_GE(raised, 1) << "a fixture where a minimum thickness governs";
}

// The chart draws straight segments between the points it keeps: nowhere
// along a stage, on a history 4 times finer than the page's, may a segment
// depart from the design or the expected curve by 0.01 PSI or more.
TEST(PageServiceability, StraightSegmentsStayWithinAHundredthOfTheCurves) {
  double worst = 0;
  std::size_t kept = 0, fine_points = 0;
  for (const auto& s : sample_inputs()) {
    SCOPED_TRACE(s.name);
    const Alternative a = load(s);
    if (a.result.status != engine::Status::Ok || a.result.shape.pavement == engine::Pavement::Analysis) continue;
    // The finer history is computed afresh from the same problem, while drawn_points thins the
    // history the page uses. The segments are thus tested at years lying between the points they
    // were built from, where a departure would otherwise go unnoticed.
    const auto fine = engine::serviceability_over_time(a.problem, 1.0f / 256);
    ASSERT_EQ(fine.stages.size(), a.history.stages.size());
    for (std::size_t k = 0; k < fine.stages.size(); ++k) {
      const auto drawn = tolvan::app::drawn_points(a.history.stages[k]);
      ASSERT_GE(drawn.size(), 2u);
      // Thinning must keep the first and the last point of a stage exactly. Otherwise a stage
      // would not start or end where its markers stand, and the fine points at its edges would
      // fall outside the drawn segments.
      EXPECT_EQ(drawn.front().year, fine.stages[k].points.front().year);
      EXPECT_EQ(drawn.back().year, fine.stages[k].points.back().year);
      kept += drawn.size();
      // j is the segment that holds the current year. It only moves forward, which relies on the
      // years not decreasing, and stops at the last but one drawn point so that j + 1 stays valid.
      // With points drawn at years 0, 4 and 10, year 4 falls at the start of the second segment,
      // and year 10 at its end with t = 1.
      std::size_t j = 0;
      for (const auto& p : fine.stages[k].points) {
        ++fine_points;
        while (j + 2 < drawn.size() && drawn[j + 1].year <= p.year) ++j;
        const auto &a0 = drawn[j], &a1 = drawn[j + 1];
        // Linear interpolation along the segment: for year 5 between years 4 and 8, t is 0.25, and
        // values of 4.0 and 3.6 give 3.9. Two drawn points in the same year would divide by zero,
        // so t is then 0 and the first of them counts.
        const double t = a1.year > a0.year ? (p.year - a0.year) / (a1.year - a0.year) : 0;
        // Pointers to members let one body check both curves against the same segment, so a point
        // dropped by the thinning must be dispensable for the design and the expected curve alike.
        for (auto f : {&engine::ServiceabilityPoint::serviceability, &engine::ServiceabilityPoint::expected}) {
          // A point may have no finite value on one of the curves. The difference would then not
          // be a number, and the comparison below would fail on it.
          if (!std::isfinite(p.*f)) continue;
          const double d = std::fabs(a0.*f + t * (a1.*f - a0.*f) - p.*f);
          worst = std::max(worst, d);
          EXPECT_LT(d, 0.01) << fine.stages[k].name << " year " << p.year;
        }
      }
    }
  }
  // The fine history has about four times the points of the page's own, so a ratio above 20 means
  // that the thinning keeps on average fewer than one in five of the page's points. Without this,
  // a thinning that kept them all would pass the accuracy check.
  EXPECT_GT(fine_points, 20 * kept) << "the drawing keeps only the points the curves need";
  std::printf("worst departure of a drawn segment: %.4f PSI over %zu points (%zu drawn)\n", worst, fine_points, kept);
}

TEST(PageCosts, BarsInTheYearsTheyFallAndTheRunningPresentWorthEndingAtTheTotal) {
  for (const auto& s : sample_inputs()) {
    SCOPED_TRACE(s.name);
    const Alternative a = load(s);
    const std::string svg = tolvan::app::costs_svg(a);
    // The function answers a run without a design with an empty string, so the page has nothing to
    // place; the serviceability picture follows the same rule.
    if (a.result.status != engine::Status::Ok || a.result.shape.pavement == engine::Pavement::Analysis) {
      EXPECT_EQ(svg, "");
      continue;
    }
    expect_clean_svg(svg, s.name);
    // Two charts: undiscounted, then present worth with the running total.
    const std::size_t second = svg.find("<svg", svg.find("<svg", 1) + 1);
    ASSERT_NE(second, std::string::npos);
    // The halves have to be apart before an axis is read: y_axis takes the first and the last tick
    // label in its text, and over the whole picture these would belong to two different scales.
    const std::string plain = svg.substr(0, second), worth = svg.substr(second);
    double amount = 0, discounted = 0;
    for (const auto& f : a.flows.flows) amount += f.amount, discounted += f.discounted;
    // The drawn bars are summed from their value attributes, not from their heights, and compared
    // with the cash flows the history was built from.
    double drawn_amount = 0, drawn_worth = 0;
    const std::vector<double> bars = numbers(plain, "data-value=\"([-0-9.e+]+)\""),
                              worth_bars = numbers(worth, "data-value=\"([-0-9.e+]+)\"");
    for (double v : bars) drawn_amount += v;
    for (double v : worth_bars) drawn_worth += v;
    // Each bar's value is written to the cent.
    EXPECT_NEAR(drawn_amount, amount, 0.005 * bars.size() + 1e-6);
    EXPECT_NEAR(drawn_worth, discounted, 0.005 * worth_bars.size() + 1e-6);
    // Ties the discounted flows to the total the engine computed on its own account; without it
    // both charts could agree with the flows and still not with the design.
    EXPECT_NEAR(discounted, a.result.costs.total, 0.01);
    // Salvage below zero in the last year.
    EXPECT_NE(plain.find("data-name=\"salvage value (negative)\""), std::string::npos);
    // The running present worth's last point is the total net present value.
    const Axis ys = y_axis(worth);
    const std::vector<double> py = numbers(series_group(worth, "running present worth"), "[ML][-0-9.]+ ([-0-9.]+)");
    ASSERT_FALSE(py.empty());
    EXPECT_NEAR(ys(py.back()), a.result.costs.total, 0.05);
  }
}

TEST(PageCrossSection, EachBandIsFilledByTheMaterialItsDescriptionOrModulusNames) {
  using tolvan::app::Material;
  using tolvan::app::material_of;
  // The description decides first, and the modulus only where no word in it is recognised. AC
  // BINDER and ASPH TREATED BS have the same modulus but different materials, and a word for
  // treatment outweighs the one for asphalt. ACCESS ROAD shows that AC counts as a word and not as
  // the beginning of one: it falls back to its modulus of 20000 and comes out granular.
  const struct {
    const char* description;
    float modulus;
    Material want;
  } cases[] = {
      {"ASPH CONC", 400000, Material::Asphalt},   {"ASPH BASE", 350000, Material::Asphalt},
      {"AC BINDER", 300000, Material::Asphalt},   {"BITUM BASE", 300000, Material::Asphalt},
      {"CEM TREAT B", 600000, Material::Treated}, {"ASPH TREATED BS", 300000, Material::Treated},
      {"LIME STAB SG", 40000, Material::Treated}, {"GRAN BASE", 30000, Material::Granular},
      {"CRUSHED STONE", 30000, Material::Granular}, {"GRAN SUBBAS", 15000, Material::Granular},
      {"SELECT SOIL", 10000, Material::Soil},     {"SAND", 12000, Material::Soil},
      {"LAYER 1", 450000, Material::Asphalt},     {"", 100000, Material::Treated},
      {"X", 20000, Material::Granular},           {"-", 8000, Material::Soil},
      {"lean concrete", 1000000, Material::Treated}, {"ACCESS ROAD", 20000, Material::Granular},
  };
  for (const auto& c : cases)
    EXPECT_EQ(material_of(c.description, c.modulus), c.want) << c.description << " E " << c.modulus;
  // Every material has its own fill, and so have the overlays against the surface.
  std::set<std::string> fills;
  // A set keeps equal strings once, so a size of seven means that no two of the materials share a
  // fill. A material added to the enumeration should be added here and to the expected size.
  for (Material m : {Material::Asphalt, Material::Treated, Material::Granular, Material::Soil, Material::Concrete,
                     Material::AsphaltOverlay, Material::ConcreteOverlay})
    fills.insert(std::string(tolvan::app::material_fill(m)));
  EXPECT_EQ(fills.size(), 7u);

  // A five-layer structure: the bands carry their materials, the legend each once.
  engine::Result r;
  r.shape.pavement = engine::Pavement::Flexible;
  r.shape.overlay = engine::OverlayKind::Flexible;
  // Two of the five layers are asphalt, which puts the rule that the legend lists a material once
  // to the test. The result is filled in by hand, with only the fields the cross-section needs.
  for (auto [d, e] : {std::pair{"ASPH CONC", 450000.0f}, {"ASPH BASE", 350000.0f}, {"CEM TREAT B", 600000.0f},
                      {"GRAN BASE", 30000.0f}, {"SELECT SOIL", 10000.0f}}) {
    engine::Layer l;
    l.description = d;
    l.modulus = e;
    l.thickness = 4;
    r.layers.push_back(l);
  }
  engine::Overlay o;
  o.kind = engine::OverlayKind::Flexible;
  o.thickness = 2;
  r.overlays.push_back(o);
  const std::string svg = tolvan::app::cross_section(r);
  expect_clean_svg(svg, "five layers");
  // The overlay comes first and is a material apart from the asphalt beneath it, although both are
  // flexible; the two asphalt layers remain two bands.
  const std::vector<std::string> want = {"asphalt-overlay", "asphalt", "asphalt", "treated", "granular", "soil"};
  std::vector<std::string> got;
  const std::regex band("<rect class=\"band\"[^>]* data-material=\"([a-z-]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), band); it != std::sregex_iterator(); ++it)
    got.push_back((*it)[1]);
  EXPECT_EQ(got, want);
  // The count is made from the legend onwards, because a band's own label further up could contain
  // the same words.
  const std::string legend = svg.substr(svg.find("<g class=\"legend\">"));
  for (const char* name : {"asphalt overlay", "bound asphalt", "treated base", "granular (unbound aggregate)", "soil"})
    EXPECT_EQ(count_of(legend, ">" + std::string(name) + "</text>"), 1u) << name;
  EXPECT_EQ(count_of(legend, "portland cement concrete"), 0u);
}

TEST(PageResults, EveryThicknessAsDesignedAndRoundedUpAsASuggestionAndTheTenCosts) {
  using tolvan::app::rounded_up;
  EXPECT_FLOAT_EQ(rounded_up(7.47f, 0.5), 7.5f);
  EXPECT_FLOAT_EQ(rounded_up(7.5f, 0.5), 7.5f);
  EXPECT_FLOAT_EQ(rounded_up(7.50001f, 0.5), 7.5f);
  EXPECT_FLOAT_EQ(rounded_up(7.51f, 0.5), 8.0f);
  EXPECT_FLOAT_EQ(rounded_up(3.26f, 0.25), 3.5f);
  EXPECT_FLOAT_EQ(rounded_up(-2.0f, 0.5), -2.0f);
  EXPECT_FLOAT_EQ(rounded_up(0.0f, 0.5), 0.0f);
  for (const auto& s : sample_inputs()) {
    SCOPED_TRACE(s.name);
    const Alternative a = load(s);
    const auto& r = a.result;
    const std::string t = tolvan::app::results_tables(r, 0.5) + tolvan::app::costs_table(r);
    if (r.status != engine::Status::Ok || r.shape.pavement == engine::Pavement::Analysis) {
      EXPECT_EQ(t, "");
      continue;
    }
    EXPECT_EQ(xml_problem("<div>" + t + "</div>"), "");
    // From the top: the overlays, last placed first, then the structure; a given thickness is built as given.
    std::vector<float> designed;
    std::vector<bool> given;
    for (std::size_t k = r.overlays.size(); k-- > 0;) designed.push_back(r.overlays[k].thickness), given.push_back(false);
    if (r.shape.pavement == engine::Pavement::Rigid)
      designed.insert(designed.end(), {r.slab_thickness, r.subbase_thickness}), given.resize(designed.size(), false);
    for (const auto& l : r.layers) designed.push_back(l.thickness), given.push_back(l.specified > 0);
    const std::vector<double> built = numbers(t, "<td class=\"num suggestion\">([-0-9.]+)");
    ASSERT_EQ(built.size(), designed.size());
    for (std::size_t i = 0; i < designed.size(); ++i) {
      char d[32];
      std::snprintf(d, sizeof d, "<td class=\"num\">%.2f</td>", designed[i]);
      EXPECT_NE(t.find(d), std::string::npos) << d;
      if (given[i]) {
        EXPECT_NEAR(built[i], designed[i], 0.005);
      } else if (designed[i] > 0) {
        // Up, but within the last digit the columns hold (6.00028 builds as 6.0).
        EXPECT_GE(built[i] + tolvan::app::column_step(tolvan::app::thickness_columns(), designed[i]) + 1e-6,
                  designed[i]);
        EXPECT_LT(built[i], designed[i] + 0.5 + 1e-6);
        EXPECT_NEAR(std::fmod(built[i], 0.5), 0.0, 1e-6);
      }
    }
    EXPECT_NE(t.find("A suggestion"), std::string::npos);
    const auto costs = r.costs.as_array();
    for (std::size_t i = 0; i < costs.size(); ++i)
      EXPECT_NE(t.find(std::string(engine::Costs::names()[i])), std::string::npos) << engine::Costs::names()[i];
    char total[32];
    std::snprintf(total, sizeof total, "%.2f", r.costs.total);
    EXPECT_NE(t.find(total), std::string::npos);
    for (const auto& o : r.overlays) {
      char life[48];
      std::snprintf(life, sizeof life, "life %.1f years", o.life);
      EXPECT_NE(t.find(life), std::string::npos) << life;
    }
  }
}

TEST(PageUnits, InSiEveryPictureAndResultIsTheCustomaryFigureConverted) {
  // The same design, its figures converted: the cross-section at the same
  // scale (the bands' heights and data-thickness in inches as before), its
  // labels, ruler and costs in mm, MPa and $/m²; the results table's
  // thicknesses the customary ones times 25.4, rounded up to 10 mm; not one
  // customary unit left in a picture or the results.
  using tolvan::app::Units;
  const double mm = 25.4, per_m2 = 1 / 0.83612736;
  for (const auto& s : sample_inputs()) {
    SCOPED_TRACE(s.name);
    const Alternative a = load(s);
    const auto& r = a.result;
    if (r.status != engine::Status::Ok || r.shape.pavement == engine::Pavement::Analysis) continue;
    const auto slab = tolvan::app::slab_inputs(a.problem);
    const std::string cs_c = tolvan::app::cross_section(r, 720, "cs-", slab, 420);
    const std::string cs = tolvan::app::cross_section(r, 720, "cs-", slab, 420, Units::SI);
    const std::string costs = tolvan::app::costs_svg(a, 720, Units::SI);
    const std::string tables = tolvan::app::results_tables(r, 10, Units::SI) + tolvan::app::costs_table(r, Units::SI);
    expect_clean_svg(cs, "cross-section");
    expect_clean_svg(costs, "costs");
    EXPECT_EQ(numbers(cs, "data-thickness=\"([-0-9.e]+)\""), numbers(cs_c, "data-thickness=\"([-0-9.e]+)\""));
    EXPECT_EQ(numbers(cs, "<rect class=\"band\"[^>]* height=\"([-0-9.]+)\""),
              numbers(cs_c, "<rect class=\"band\"[^>]* height=\"([-0-9.]+)\""));
    for (const std::string& part : {cs, costs, tables})
      for (const char* customary : {" in.", "(in.)", " psi", " pci", "$/SY", "per inch"})
        EXPECT_EQ(part.find(customary), std::string::npos) << customary;
    EXPECT_NE(cs.find("depth (mm)"), std::string::npos);
    std::vector<float> designed;
    for (std::size_t k = r.overlays.size(); k-- > 0;) designed.push_back(r.overlays[k].thickness);
    if (r.shape.pavement == engine::Pavement::Rigid) designed.insert(designed.end(), {r.slab_thickness, r.subbase_thickness});
    for (const auto& l : r.layers) designed.push_back(l.thickness);
    const std::vector<double> shown = numbers(tables, "<td class=\"num\">([-0-9.]+)</td><td class=\"num suggestion\">");
    const std::vector<double> built = numbers(tables, "<td class=\"num suggestion\">([-0-9.]+)");
    ASSERT_EQ(shown.size(), designed.size());
    ASSERT_EQ(built.size(), designed.size());
    for (std::size_t i = 0; i < designed.size(); ++i) {
      EXPECT_NEAR(shown[i], designed[i] * mm, 0.05 + 1e-9);
      EXPECT_NE(cs.find(tolvan::app::si_text(designed[i], "in.")), std::string::npos) << designed[i];
      if (designed[i] <= 0 || tables.find("(given)") != std::string::npos) continue;
      EXPECT_GE(built[i] + 1e-6, designed[i] * mm - 1e-3);
      EXPECT_LT(built[i], designed[i] * mm + 10);
      EXPECT_NEAR(std::fmod(built[i], 10.0), 0.0, 1e-6);
    }
    EXPECT_NE(tables.find("rounded up to 10 mm"), std::string::npos);
    for (float c : r.costs.as_array()) {
      char want[32];
      std::snprintf(want, sizeof want, "<td class=\"num\">%.2f</td>", c * per_m2);
      EXPECT_NE(tables.find(want), std::string::npos) << want;
    }
    char npv[48];
    std::snprintf(npv, sizeof npv, ", NPV %.2f", r.costs.total * per_m2);
    EXPECT_NE(costs.find(npv), std::string::npos) << npv;
  }
  // The command: --units si on report and draw; the step of 10 mm unless another is asked for.
  Scratch tmp;
  const std::string flex = (std::filesystem::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT").string();
  const std::string rigid = (std::filesystem::path(TOLVAN_EXAMPLES) / "rigid/RIGID.DAT").string();
  auto t = tolvan::testing::tolvan(tmp.dir(), {"report", flex, rigid, "--units", "si", "-o", "si.html"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string page = slurp(tmp / "si.html");
  EXPECT_NE(page.find("rounded up to 10 mm"), std::string::npos);
  EXPECT_NE(page.find("total net present value ($/m²)"), std::string::npos);
  EXPECT_NE(page.find("In SI (mm, MPa, $ per square metre)"), std::string::npos);
  // Analysis periods of 20 and 30 years: compared by their annual cost, in $/m² a year.
  const std::string rigidov = (std::filesystem::path(TOLVAN_EXAMPLES) / "rigid-overlay/RIGIDOV.DAT").string();
  t = tolvan::testing::tolvan(tmp.dir(), {"report", flex, rigidov, "--units", "si", "-o", "annual.html"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string annual = slurp(tmp / "annual.html");
  EXPECT_NE(annual.find("equivalent uniform annual cost ($/m² a year)"), std::string::npos);
  const Alternative f = evaluate(flex, engine::Problem::read(slurp(flex), "FLEX.DAT"));
  char euac[48];
  std::snprintf(euac, sizeof euac, "<td class=\"num\">%.2f</td></tr>", tolvan::app::annual_cost(f) * per_m2);
  EXPECT_NE(annual.find(euac), std::string::npos) << euac;
  t = tolvan::testing::tolvan(tmp.dir(), {"report", flex, "--units", "si", "--round", "25", "-o", "si25.html"});
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_NE(slurp(tmp / "si25.html").find("rounded up to 25 mm"), std::string::npos);
  t = tolvan::testing::tolvan(tmp.dir(), {"report", flex, "--units", "si", "--round", "400", "-o", "x.html"});
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(t.err.find("up to 300 mm"), std::string::npos) << t.err;
  t = tolvan::testing::tolvan(tmp.dir(), {"draw", rigid, "--units", "si", "-o", "pictures"});
  ASSERT_EQ(t.status, 0) << t.err;
  const Alternative a = evaluate(rigid, engine::Problem::read(slurp(rigid), "RIGID.DAT"));
  EXPECT_EQ(slurp(tmp / "pictures/cross-section.svg"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
                tolvan::app::captioned(a, tolvan::app::cross_section(a.result, 720, "cs-", tolvan::app::slab_inputs(a.problem), 420, Units::SI),
                                       tolvan::app::cross_section_caption()) + "\n");
  EXPECT_EQ(slurp(tmp / "pictures/costs.svg"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
                                                 tolvan::app::captioned(a, tolvan::app::costs_svg(a, 720, Units::SI),
                                                                        tolvan::app::costs_caption()) + "\n");
}

TEST(PageTraffic, AProblemFromATrafficCountShowsItsEsal0WorkedOutAndTheCostsPointToTheirExplanation) {
  // The lines `tolvan check` prints, on the page of the problem that gives a
  // count; none on the page of one that gives ESAL0 itself.
  Scratch tmp;
  const std::string flex = slurp(std::filesystem::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT");
  std::string t = tolvan::app::toml_of(engine::Problem::read(flex));
  t.replace(t.find("esal0 = 500000.0"), 16, "aadt = 8000\ntruck_percent = 15\ntruck_factor = 1.1");
  spit(tmp / "C.toml", t);
  spit(tmp / "FLEX.DAT", flex);
  auto r = tolvan::testing::tolvan(tmp.dir(), {"report", "C.toml", "FLEX.DAT", "-o", "p.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = slurp(tmp / "p.html");
  const tolvan::app::TrafficCount count{8000, 15, 1.1, 365};
  const auto lines = tolvan::app::count_lines(count, 481800);  // 8000 x 0.15 x 1.1 x 365
  // In the traffic inputs: each part of the count, and ESAL0 worked out from them.
  const std::string formula = tolvan::app::page_parts::html(tolvan::app::page_parts::trim(lines[lines.size() - 2]));
  EXPECT_NE(formula.find("= 481800"), std::string::npos) << formula;
  EXPECT_EQ(count_of(page, "<td colspan=\"4\">" + formula + "</td>"), 1u) << formula;
  for (const char* part : {">8000</td><td class=\"unit\">vehicles/day</td><td class=\"name\">aadt<",
                           ">15</td><td class=\"unit\">percent</td><td class=\"name\">truck_percent<",
                           ">1.1</td><td class=\"unit\">ESAL/truck</td><td class=\"name\">truck_factor<",
                           ">365</td><td class=\"unit\"></td><td class=\"name\">days_per_year<"})
    EXPECT_EQ(count_of(page, part), 1u) << part;
  r = tolvan::testing::tolvan(tmp.dir(), {"check", "C.toml"});
  for (const auto& l : lines) EXPECT_NE(r.out.find(l), std::string::npos) << l << "\n" << r.out;
  EXPECT_EQ(count_of(page, "How costs are computed"), 2u);  // under each costs chart
  const std::string readme = slurp(std::filesystem::path(TOLVAN_EXAMPLES).parent_path() / "README.md");
  EXPECT_NE(readme.find("\n## How costs are computed\n"), std::string::npos);
}

TEST(PageText, TheReportTextKeepsItsLinesAndShowsPageBreaks) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"A\r\nB\r\n", "A\nB\n"},
      {"\fPAGE 1\r\n\fPAGE 2\r\n", "PAGE 1\n---"},
      {"bell\a tab\t del\x7f end\r\n", "bell tab\t del end\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string t = tolvan::app::report_text(c.in);
    // Only the beginning is compared, as long as the expected text. The second case can thus end
    // at the dashes and leave the rest of the page break line open; the first form feed of a
    // report opens its first page and leaves no mark.
    EXPECT_EQ(t.substr(0, c.out.size()), c.out) << t;
    // Read as unsigned, the bytes of UTF-8 characters are above 0x7f and pass; as signed char they
    // would be negative and count as control characters.
    for (unsigned char ch : t) EXPECT_TRUE(ch == '\n' || ch == '\t' || (ch >= 0x20 && ch != 0x7f)) << int(ch);
  }
  EXPECT_EQ(count_of(tolvan::app::report_text("\fA\r\n\fB\r\n\fC\r\n"), "page break"), 2u);
}

TEST(Page, OneSelfContainedPageWithEveryPictureAndTheReport) {
  const auto samples = sample_inputs();
  std::vector<Alternative> all;
  for (const auto& s : samples)
    if (s.name == "FLEXOV.DAT") all.push_back(load(s));
  ASSERT_EQ(all.size(), 1u);
  const std::string html = tolvan::app::page_html(all);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("@import"), std::string::npos);
  std::string rest = html;
  for (auto p = rest.find("http://www.w3.org/2000/svg"); p != std::string::npos; p = rest.find("http://www.w3.org/2000/svg"))
    rest.erase(p, 26);
  EXPECT_EQ(rest.find("http"), std::string::npos) << "nothing fetched";
  EXPECT_EQ(count_of(rest, "url("), count_of(rest, "url(#")) << "only patterns of the page itself";
  for (const char* part : {"class=\"chart cross-section\"", "Serviceability over time", "Costs, undiscounted",
                           "running present worth", "<details class=\"report\">", "<h3>Inputs</h3>", "analysis period",
                           "EX-F2", "@media print"})
    EXPECT_NE(html.find(part), std::string::npos) << part;
  EXPECT_EQ(html.find("class=\"comparison\""), std::string::npos) << "no comparison for one problem";
  // Every SVG on the page is well-formed on its own.
  std::size_t svgs = 0;
  for (std::size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at)) {
    std::size_t depth = 0, p = at;
    do {
      const std::size_t open = html.find("<svg", p + 1), close = html.find("</svg>", p + 1);
      if (open < close) ++depth, p = open;
      else p = close;
      if (open >= close) {
        if (depth == 0) break;
        --depth;
      }
    } while (true);
    EXPECT_EQ(xml_problem(html.substr(at, p + 6 - at)), "") << "picture " << svgs;
    ++svgs;
    at = p + 6;
  }
  EXPECT_EQ(svgs, 4u);  // the cross-section, the serviceability, the costs undiscounted and at present worth
  // The report text, each of its pages, in the collapsible block.
  const std::string& report = all[0].result.texts->report;
  EXPECT_EQ(count_of(html, "page break"), count_of(report, "\f") - (report.rfind('\f', 0) == 0 ? 1 : 0));
  EXPECT_NE(html.find(tolvan::app::chart::escape(tolvan::app::report_text(report))), std::string::npos);
}

TEST(Page, FailuresAreShownProminentlyAndTheComparisonMarksTheCheapest) {
  const auto samples = sample_inputs();
  std::vector<Alternative> all;
  for (const auto& s : samples)
    if (s.name == "FLEX.DAT" || s.name == "RIGIDOV.DAT" || s.name == "ANALYSIS.DAT") all.push_back(load(s));
  ASSERT_EQ(all.size(), 3u);
  const auto flex = std::find_if(all.begin(), all.end(), [](auto& a) { return a.source.ends_with("FLEX.DAT"); });
  ASSERT_NE(flex, all.end());
  // Works on a copy of the problem. A reliability of 100 is outside what the design accepts, which
  // gives a failure whose message can be looked for on the page.
  engine::Problem failing = flex->problem;
  failing.set("RELIAB", 100);
  all.push_back(evaluate("FAILS.DAT", failing));
  ASSERT_EQ(all.back().result.status, engine::Status::DesignFailure);
  const std::string html = tolvan::app::page_html(all);
  EXPECT_NE(html.find("<div class=\"failure\" role=\"alert\"><strong>The design failed</strong>"), std::string::npos);
  EXPECT_NE(html.find(tolvan::app::chart::escape(all.back().result.message)), std::string::npos);
  // The cheapest is the lowest total of those designed, marked once.
  std::size_t cheapest = flex - all.begin();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].result.status == engine::Status::Ok && all[i].result.shape.pavement != engine::Pavement::Analysis &&
        all[i].result.costs.total < all[cheapest].result.costs.total)
      cheapest = i;
  EXPECT_EQ(count_of(html, "class=\"cheapest\""), 1u);
  const std::size_t row = html.find("<tr class=\"cheapest\">");
  ASSERT_NE(row, std::string::npos);
  // The file name must stand within 200 characters of the start of the marked row; this ties the
  // mark to the right alternative and not merely to some row.
  EXPECT_NE(html.substr(row, 200).find(std::filesystem::path(all[cheapest].source).filename().string()),
            std::string::npos);
  // The comparison chart: each designed alternative's parts add up to its total.
  const std::string svg = tolvan::app::comparison_svg(all);
  expect_clean_svg(svg, "comparison");
  for (const auto& a : all) {
    const std::string cat = std::filesystem::path(a.source).filename().string();
    // Negative parts are summed with the rest, so the parts add up to the total. A failed or
    // analysis run must have no bars at all, since a bar of zero would make it look free of cost.
    const std::vector<double> parts = numbers(svg, "data-category=\"" + cat + "\" data-value=\"([-0-9.e+]+)\"");
    double sum = 0;
    for (double v : parts) sum += v;
    if (a.result.status == engine::Status::Ok && a.result.shape.pavement != engine::Pavement::Analysis)
      EXPECT_NEAR(sum, a.result.costs.total, 0.01) << cat;
    else
      EXPECT_TRUE(parts.empty()) << cat;
  }
  EXPECT_EQ(tolvan::app::comparison_svg({all[0]}), "");
}

TEST(PageCommands, DrawWritesThePicturesOfThePageAndReportSaysWhatFailed) {
  Scratch tmp;
  const auto samples = sample_inputs();
  const auto flexov = std::find_if(samples.begin(), samples.end(), [](auto& s) { return s.name == "FLEXOV.DAT"; });
  ASSERT_NE(flexov, samples.end());
  auto t = tolvan::testing::tolvan(tmp.dir(), {"draw", flexov->path.string(), "-o", "pictures"});
  ASSERT_EQ(t.status, 0) << t.err;
  const Alternative a = load(*flexov);
  // Each file is the picture with its caption under it, headed by the problem: it reads alone.
  using tolvan::app::captioned;
  const std::pair<const char*, std::string> want[] = {
      {"cross-section.svg", captioned(a, tolvan::app::cross_section(a.result, 720, "cs-", tolvan::app::slab_inputs(a.problem)),
                                      tolvan::app::cross_section_caption())},
      {"serviceability.svg", captioned(a, tolvan::app::serviceability_svg(a), tolvan::app::serviceability_caption(a))},
      {"costs.svg", captioned(a, tolvan::app::costs_svg(a), tolvan::app::costs_caption())}};
  for (const auto& [name, svg] : want) {
    EXPECT_NE(svg.find("Problem EX-F2: FLEXIBLE PAVEMENT WITH TWO FLEXIBLE OVERLAYS (FLEXOV.DAT)"), std::string::npos);
    EXPECT_NE(svg.find("<svg x=\"0\" y=\""), std::string::npos) << "the picture and its caption, one under the other";
  }
  EXPECT_NE(want[1].second.find("The dashed line is the curve expected at 50 % reliability"), std::string::npos);
  EXPECT_NE(want[1].second.find("- first overlay, years 10 to 16"), std::string::npos);
  for (const auto& [name, svg] : want) {
    const std::string file = slurp(tmp / "pictures" / name);
    EXPECT_EQ(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + svg + "\n") << name;
    EXPECT_EQ(xml_problem(file), "") << name;
    EXPECT_NE(t.out.find(name), std::string::npos);
  }

  // A failed problem: nothing drawn, its message, status 2; the page is still written.
  engine::Problem failing = a.problem;
  failing.set("RELIAB", 100);
  spit(tmp / "FAILS.DAT", failing.text());
  t = tolvan::testing::tolvan(tmp.dir(), {"draw", "FAILS.DAT", "-o", "failed"});
  EXPECT_EQ(t.status, 2);
  EXPECT_NE(t.err.find("R = .10000E+03 is not below 100"), std::string::npos) << t.err;
  EXPECT_FALSE(std::filesystem::exists(tmp / "failed" / "cross-section.svg"));
  // Drawn into the folder of an earlier run, the failed problem leaves none
  // of that run's pictures behind to be taken for its own.
  t = tolvan::testing::tolvan(tmp.dir(), {"draw", "FAILS.DAT", "-o", "pictures"});
  EXPECT_EQ(t.status, 2);
  for (const auto& [name, svg] : want) {
    EXPECT_FALSE(std::filesystem::exists(tmp / "pictures" / name)) << name;
    EXPECT_NE(t.err.find(std::string(name) + ": removed"), std::string::npos) << t.err;
  }
  t = tolvan::testing::tolvan(tmp.dir(), {"report", flexov->path.string(), "FAILS.DAT", "-o", "r.html"});
  EXPECT_EQ(t.status, 2) << t.err;
  const std::string page = slurp(tmp / "r.html");
  EXPECT_NE(page.find("The design failed"), std::string::npos);
  EXPECT_NE(page.find("Comparison of the alternatives"), std::string::npos);
  // A page of one problem to standard output is the page the function makes.
  t = tolvan::testing::tolvan(tmp.dir(), {"report", flexov->path.string(), "-o", "-"});
  EXPECT_EQ(t.status, 0);
  // It carries the day it was made in its header.
  const std::regex day("<p class=\"date\">([0-9]{4}-[0-9]{2}-[0-9]{2})</p>");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(t.out, m, day));
  Alternative named = a;
  named.sha256 = tolvan::app::sha256_hex(slurp(flexov->path));
  EXPECT_EQ(t.out, tolvan::app::page_html({named}, {.step = 0.5, .date = m[1].str()}));

  // Usage and file errors.
  t = tolvan::testing::tolvan(tmp.dir(), {"report", "missing.DAT", "-o", "x.html"});
  EXPECT_EQ(t.status, 1);
  EXPECT_FALSE(std::filesystem::exists(tmp / "x.html"));
  t = tolvan::testing::tolvan(tmp.dir(), {"draw", flexov->path.parent_path().parent_path().string()});
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(t.err.find("draw takes one problem file"), std::string::npos) << t.err;
  // --pdf without a browser to print with says so before anything is solved or written.
  t = tolvan::testing::tolvan(tmp.dir(), {"report", flexov->path.string(), "--pdf", "p.pdf", "--browser",
                                          (tmp / "no-such-browser").string(), "-o", "p.html"});
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(t.err.find("--pdf needs a headless Chromium"), std::string::npos) << t.err;
  EXPECT_FALSE(std::filesystem::exists(tmp / "p.pdf"));
  EXPECT_FALSE(std::filesystem::exists(tmp / "p.html"));
  // A rounding step of nothing is refused.
  t = tolvan::testing::tolvan(tmp.dir(), {"report", flexov->path.string(), "--round", "0", "-o", "r0.html"});
  EXPECT_EQ(t.status, 1);
  EXPECT_FALSE(std::filesystem::exists(tmp / "r0.html"));
  // Another step: the suggestions follow it.
  t = tolvan::testing::tolvan(tmp.dir(), {"report", flexov->path.string(), "--round", "0.25", "-o", "r25.html"});
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_NE(slurp(tmp / "r25.html").find("rounded up to 0.25 in."), std::string::npos);
}

TEST(PageCommands, InputsOfOneNameInTwoFoldersAreToldApartOnThePage) {
  // Two alternatives called FLEX.DAT: every heading, the comparison's table
  // and chart and the review's table name each by the folder that tells it
  // apart; the page never calls one of them by the bare name.
  Scratch tmp;
  const std::string flex = slurp(std::filesystem::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT");
  engine::Problem other = engine::Problem::read(flex, "FLEX.DAT");
  // The second file differs in its reliability, so the two share a name but not their inputs.
  other.set("RELIAB", 95);
  spit(tmp / "old/FLEX.DAT", flex);
  spit(tmp / "new/FLEX.DAT", other.text());
  const auto t = tolvan::testing::tolvan(tmp.dir(), {"report", "old/FLEX.DAT", "new/FLEX.DAT", "-o", "r.html"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string page = slurp(tmp / "r.html");
  for (const char* label : {"old/FLEX.DAT", "new/FLEX.DAT"}) {
    SCOPED_TRACE(label);
    std::size_t n = 0;
    for (std::size_t at = page.find(label); at != std::string::npos; at = page.find(label, at + 1)) ++n;
    EXPECT_GE(n, 4u) << "heading, comparison table, comparison chart, review";
    // The label must also occur as the whole text of an element, so a longer path that merely
    // contains it is not enough.
    EXPECT_NE(page.find(std::string(">") + label + "<"), std::string::npos);
  }
  // Together these rule out the bare name both as the text of an element and in brackets at the
  // end of a heading or caption.
  EXPECT_EQ(page.find(">FLEX.DAT<"), std::string::npos);
  EXPECT_EQ(page.find("(FLEX.DAT)"), std::string::npos);
}

}  // namespace
