// The charts: well-formed SVG, one drawn element per value, NaN gaps,
// stacks above and below zero, contour lines where the values cross a
// level, ticks at 1, 2 or 5 times a power of ten.
#include "app/render/chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

#include "app/xml_check.h"

namespace chart = tolvan::app::chart;
using tolvan::test::count_of;
using tolvan::test::xml_problem;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

chart::Series series(std::string name, std::vector<double> x, std::vector<double> y, bool markers = true,
                     bool dashed = false) {
  chart::Series s;
  s.name = std::move(name);
  s.x = std::move(x);
  s.y = std::move(y);
  s.markers = markers;
  s.dashed = dashed;
  return s;
}

chart::Axis axis(std::string label, std::optional<double> lo = {}, std::optional<double> hi = {}, bool whole = false) {
  chart::Axis a;
  a.label = std::move(label);
  a.min = lo;
  a.max = hi;
  a.whole_ticks = whole;
  return a;
}

void expect_well_formed(const std::string& svg) {
  EXPECT_EQ(xml_problem(svg), "") << svg.substr(0, 400);
  bool ran = false;
  EXPECT_EQ(tolvan::test::xmllint_problem(svg, ran), "");
  for (const char* bad : {"NaN", "=\"nan", "=\"-nan", " nan", "=\"inf", "=\"-inf", " inf"})
    EXPECT_EQ(svg.find(bad), std::string::npos) << bad;
  std::string rest = svg;
  for (auto p = rest.find("http://www.w3.org/2000/svg"); p != std::string::npos; p = rest.find("http://www.w3.org/2000/svg"))
    rest.erase(p, 26);
  EXPECT_EQ(rest.find("http"), std::string::npos) << "nothing fetched from anywhere";
}

// The numbers of every attribute called `name`, in order.
std::vector<double> attr_values(const std::string& s, const std::string& name) {
  std::vector<double> v;
  const std::regex re(" " + name + "=\"(-?[0-9.]+)\"");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
    v.push_back(std::stod((*it)[1]));
  return v;
}

}  // namespace

TEST(ChartTicks, OneTwoFiveStepsCoveringTheRange) {
  struct Case {
    double lo, hi;
    int target;
    bool whole;
    std::vector<double> ticks;
  } cases[] = {
      {0, 1, 5, false, {0, 0.2, 0.4, 0.6, 0.8, 1}},
      {0.3, 9.7, 5, false, {0, 2, 4, 6, 8, 10}},
      {-3.2, 4.1, 6, false, {-4, -2, 0, 2, 4, 6}},
      {0, 40, 6, true, {0, 10, 20, 30, 40}},
      {0, 3, 8, true, {0, 1, 2, 3}},   // whole: never a half year
      {1200, 1750, 5, false, {1200, 1400, 1600, 1800}},
      {1200, 1750, 10, false, {1200, 1300, 1400, 1500, 1600, 1700, 1800}},
      {-20.5, -0.1, 4, false, {-30, -20, -10, 0}},
      {2.5, 2.5, 5, false, {2.5, 2.55, 2.6, 2.65, 2.7, 2.75}},  // a single value still gets an axis
  };
  for (const auto& c : cases) {
    const auto t = chart::nice_ticks(c.lo, c.hi, c.target, c.whole);
    ASSERT_EQ(t.size(), c.ticks.size()) << c.lo << ".." << c.hi;
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], c.ticks[i], 1e-9) << c.lo << ".." << c.hi;
  }
  // Whatever the range, the step is 1, 2 or 5 times a power of ten.
  for (double hi : {0.013, 0.7, 3.3, 17.0, 250.0, 9999.0, 4.2e6}) {
    const auto t = chart::nice_ticks(0, hi, 6);
    const double step = t[1] - t[0];
    const double m = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    EXPECT_TRUE(std::fabs(m - 1) < 1e-6 || std::fabs(m - 2) < 1e-6 || std::fabs(m - 5) < 1e-6) << hi << " " << step;
    EXPECT_LE(t.front(), 0);
    EXPECT_GE(t.back(), hi);
    EXPECT_LE(t.size(), 13u);
  }
  EXPECT_EQ(chart::tick_text(0.30000000000000004, 0.1), "0.3");
  EXPECT_EQ(chart::tick_text(-0.0000001, 0.5), "0");
  EXPECT_EQ(chart::tick_text(1500, 100), "1500");
  EXPECT_EQ(chart::tick_text(2.25, 0.05), "2.25");
}

TEST(ChartEscape, MarkupAndControlCharacters) {
  EXPECT_EQ(chart::escape("a<b>&\"c\"'d'"), "a&lt;b&gt;&amp;&quot;c&quot;&#39;d&#39;");
  EXPECT_EQ(chart::escape(std::string("page\x0c" "break\x01\tok")), "pagebreak\tok");
  EXPECT_EQ(chart::escape("30 \xC2\xB0" "F"), "30 \xC2\xB0" "F");  // UTF-8 passes
}

TEST(ChartLine, OneMarkerPerFinitePointAndLinesBrokenAtNaN) {
  chart::LineChart c;
  c.title = "serviceability <PSI> & time";
  c.x = axis("time (years)", 0.0, 20.0, true);
  c.y = axis("serviceability index PSI", std::nullopt, std::nullopt, false);
  c.series.push_back(series("with gap", {0, 1, 2, 3, 4, 5}, {4.2, 4.0, kNaN, 3.5, 3.3, 3.1}));
  c.series.push_back(series("continuous", {0, 5, 10}, {4.5, 3.0, 2.5}, false, true));
  c.vertical.push_back({20, "analysis period"});
  c.horizontal.push_back(2.5);
  c.failed_x = {7};
  c.highlight = chart::LineChart::Mark{3, "best"};
  const auto svg = chart::line_chart(c, 640, 360);
  expect_well_formed(svg);
  EXPECT_NE(svg.find("width=\"640\""), std::string::npos);
  EXPECT_NE(svg.find("serviceability &lt;PSI&gt; &amp; time"), std::string::npos);
  EXPECT_EQ(count_of(svg, "class=\"marker\""), 5u);          // the NaN has none, the second series none
  EXPECT_EQ(count_of(svg, "<path class=\"line\""), 3u);      // 2 runs + 1 line
  EXPECT_EQ(count_of(svg, "stroke-dasharray=\"6 4\""), 1u);  // the dashed series
  EXPECT_EQ(count_of(svg, "class=\"reference\""), 2u);
  EXPECT_EQ(count_of(svg, "class=\"failed\""), 1u);
  EXPECT_EQ(count_of(svg, "class=\"highlight\""), 1u);
  EXPECT_NE(svg.find(">time (years)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">analysis period</text>"), std::string::npos);
  EXPECT_NE(svg.find("data-name=\"continuous\""), std::string::npos);  // legend and series
  // The given x range holds: ticks 0..20, none beyond.
  EXPECT_NE(svg.find(">20</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">25</text>"), std::string::npos);
}

TEST(ChartLine, StepsBandsAndEmptyOrAllNaNSeries) {
  chart::LineChart c;
  c.x = axis("year", std::nullopt, std::nullopt, true);
  c.y = axis("loss", std::nullopt, std::nullopt, false);
  chart::Series band = series("environmental", {0, 1, 2}, {4, 3.8, 3.6});
  band.band_low = {3.9, 3.6, 3.3};
  band.steps = true;
  c.series.push_back(band);
  c.series.push_back(series("nothing", {0, 1}, {kNaN, kNaN}));
  c.series.push_back(series("empty", {}, {}));
  const auto svg = chart::line_chart(c);
  expect_well_formed(svg);
  EXPECT_EQ(count_of(svg, "<path class=\"band\""), 1u);
  EXPECT_EQ(count_of(svg, "class=\"marker\""), 0u);  // bands have no markers; NaN none
  // Steps: each value holds until the next x, so a band of 3 points has 2 extra corners per side.
  const auto p = svg.find("<path class=\"band\" d=\"");
  const auto d = svg.substr(p, svg.find('"', p + 22) - p);
  EXPECT_EQ(count_of(d, " L"), 9u);  // 5 points along the top, 5 along the bottom, minus the M
  // Nothing at all to draw still gives an axis.
  const auto none = chart::line_chart({});
  expect_well_formed(none);
  EXPECT_NE(none.find("class=\"axes\""), std::string::npos);
}

TEST(ChartBar, StacksAboveAndBelowZeroWithALine) {
  chart::BarChart c;
  c.title = "cash flows";
  c.x = {"year", {}, {}, true};
  c.y = {"cost ($/SY)", {}, {}, false};
  c.categories = {"0", "1", "2", "3"};
  c.stacks.push_back({"construction", {10, 0, 0, 0}, {}});
  c.stacks.push_back({"maintenance", {0, 1, 1, kNaN}, {}});
  c.stacks.push_back({"salvage", {0, 0, 0, -4}, {}});
  c.stacks.push_back({"overlay", {2, 0, 3, 0}, {}});
  c.line = series("present worth", {0, 1, 2, 3}, {12, 13, 17, 13});
  const auto svg = chart::bar_chart(c);
  expect_well_formed(svg);
  // One rect per finite non-zero value.
  EXPECT_EQ(count_of(svg, "class=\"bar\""), 1u + 2u + 1u + 2u);
  EXPECT_EQ(count_of(svg, "class=\"marker\""), 4u);
  EXPECT_EQ(count_of(svg, "class=\"zero\""), 1u);  // negatives: the zero line is drawn
  // The overlay on top of the construction in year 0 starts where the construction ends.
  const std::regex bar("<rect class=\"bar\" x=\"[-0-9.]+\" y=\"([-0-9.]+)\" width=\"[-0-9.]+\" height=\"([-0-9.]+)\"[^>]*"
                       "data-category=\"0\"");
  std::vector<std::pair<double, double>> year0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator(); ++it)
    year0.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  ASSERT_EQ(year0.size(), 2u);
  EXPECT_NEAR(year0[1].first + year0[1].second, year0[0].first, 0.02);
  EXPECT_NEAR(year0[0].second / year0[1].second, 5.0, 0.01);  // 10 against 2
  // The salvage hangs below the zero line: its top is the zero line.
  const auto zp = svg.find("class=\"zero\"");
  const auto zline = svg.substr(svg.rfind("<line", zp), zp - svg.rfind("<line", zp));
  const double zero_y = attr_values(zline, "y1").at(0);
  const auto sp = svg.find("class=\"stack\" data-name=\"salvage\"><rect");
  ASSERT_NE(sp, std::string::npos);
  EXPECT_NEAR(attr_values(svg.substr(sp, 200), "y").at(0), zero_y, 0.02);
}

TEST(ChartBar, ManyCategoriesAreLabelledSparsely) {
  chart::BarChart c;
  for (int i = 0; i <= 50; ++i) c.categories.push_back(std::to_string(i));
  c.stacks.push_back({"a", std::vector<double>(51, 1.0), ""});
  const auto svg = chart::bar_chart(c, 400, 300);
  expect_well_formed(svg);
  const auto cats = svg.substr(svg.find("class=\"categories\""), svg.find("</g>", svg.find("class=\"categories\"")) -
                                                                      svg.find("class=\"categories\""));
  const auto n = count_of(cats, "<text");
  EXPECT_GE(n, 5u);
  EXPECT_LE(n, 26u);
  EXPECT_NE(cats.find(">0</text>"), std::string::npos);
  EXPECT_NE(cats.find(">10</text>"), std::string::npos);  // a round step
}

TEST(ChartHeatMap, CellsColourScaleContoursAndText) {
  chart::HeatMap h;
  h.title = "TNPV";
  h.x = axis("reliability (percent)");
  h.y = axis("standard deviation");
  h.value = axis("TNPV ($/SY)");
  h.xs = {80, 85, 90, 95};
  h.ys = {0.35, 0.4, 0.45};
  for (std::size_t iy = 0; iy < 3; ++iy)
    for (std::size_t ix = 0; ix < 4; ++ix) h.values.push_back(10.0 * ix + iy);
  h.values[5] = kNaN;  // (1, 1) failed
  for (double v : h.values) h.cell_text.push_back(std::isfinite(v) ? chart::tick_text(v, 1) : "");
  h.contours = 4;
  h.marked = std::make_pair(std::size_t{3}, std::size_t{2});
  const auto svg = chart::heat_map(h);
  expect_well_formed(svg);
  EXPECT_EQ(count_of(svg, "class=\"cell\""), 12u);
  EXPECT_EQ(count_of(svg, "data-failed=\"1\""), 1u);
  EXPECT_EQ(count_of(svg, "class=\"marked\""), 1u);
  EXPECT_EQ(count_of(svg, "<stop "), 11u);
  EXPECT_NE(svg.find(">0.35</text>"), std::string::npos);
  EXPECT_NE(svg.find(">TNPV ($/SY)</text>"), std::string::npos);
  // Levels inside the range, each crossing the grid; none through the failed cell's squares only.
  const auto levels = attr_values(svg, "data-level");
  ASSERT_FALSE(levels.empty());
  for (double L : levels) {
    EXPECT_GT(L, 0);
    EXPECT_LT(L, 32);
  }
  // Contour segments of level L cross where values go from below L to above: along x at 10*ix.
  // With values 10*ix + iy, a level of 10 crosses x between columns 0 and 2 only.
  EXPECT_EQ(count_of(svg, "class=\"cell-text\""), 1u);
  const auto tp = svg.find("class=\"cell-text\"");
  EXPECT_EQ(count_of(svg.substr(tp, svg.find("</g>", tp) - tp), "<text"), 11u);
}

TEST(ChartHeatMap, ContoursFollowTheLevel) {
  // A cone: values = distance from the centre; the level-2 contour is a ring
  // whose points all lie about 2 cells from the centre.
  chart::HeatMap h;
  for (int i = 0; i < 9; ++i) h.xs.push_back(i), h.ys.push_back(i);
  for (int iy = 0; iy < 9; ++iy)
    for (int ix = 0; ix < 9; ++ix) h.values.push_back(std::hypot(ix - 4.0, iy - 4.0));
  h.contours = 3;
  h.value.min = 0;
  h.value.max = 6;
  const auto svg = chart::heat_map(h, 500, 500);
  expect_well_formed(svg);
  const auto p = svg.find("data-level=\"2\"");
  ASSERT_NE(p, std::string::npos);
  const auto d0 = svg.find("d=\"", p) + 3;
  const std::string d = svg.substr(d0, svg.find('"', d0) - d0);
  // The cells' pixel size from the first and second cell rects.
  const auto xs = attr_values(svg.substr(svg.find("class=\"cells\"")), "x");
  const auto cw = xs.at(1) - xs.at(0);
  const double cx = xs.at(0) + cw * 4.5;
  const auto ys_cells = attr_values(svg.substr(svg.find("class=\"cells\"")), "y");
  const double ch = ys_cells.at(0) - ys_cells.at(9);
  const double cy = ys_cells.at(0) + ch * 0.5 - ch * 4;  // centre row 4 from the bottom
  const std::regex pt("[ML](-?[0-9.]+) (-?[0-9.]+)");
  int n = 0;
  for (auto it = std::sregex_iterator(d.begin(), d.end(), pt); it != std::sregex_iterator(); ++it, ++n) {
    const double r = std::hypot((std::stod((*it)[1]) - cx) / cw, (std::stod((*it)[2]) - cy) / ch);
    EXPECT_NEAR(r, 2.0, 0.25);
  }
  EXPECT_GE(n, 16);
}

TEST(ChartHeatMap, FailedApartFromNotRankedNoFragmentsAndNoValueOverACellText) {
  // A plane rising to the right, its levels straight up the grid, with the
  // lower-left corner raised: level 20 also clips that corner's square alone
  // (a fragment).
  chart::HeatMap h;
  for (int i = 0; i < 6; ++i) h.xs.push_back(i), h.ys.push_back(i);
  for (int iy = 0; iy < 6; ++iy)
    for (int ix = 0; ix < 6; ++ix) h.values.push_back(10.0 * ix + 5);
  h.values[0] = 25;
  h.values[2 * 6 + 5] = kNaN;  // failed
  h.values[4 * 6 + 5] = kNaN;  // solved, not ranked
  h.not_ranked.assign(36, false);
  h.not_ranked[4 * 6 + 5] = true;
  h.contours = 6;
  const auto plain = chart::heat_map(h);
  expect_well_formed(plain);
  EXPECT_EQ(count_of(plain, "data-failed=\"1\""), 1u);
  EXPECT_EQ(count_of(plain, "data-not-ranked=\"1\""), 1u);
  EXPECT_NE(plain.find(">failed</text>"), std::string::npos);
  EXPECT_NE(plain.find(">excluded: solved, not ranked (hatched)</text>"), std::string::npos);
  // Every level drawn is a line of at least two pieces; none is a lone corner.
  const std::regex path("<path class=\"contour\" data-level=\"([-0-9.]+)\" d=\"([^\"]*)\"");
  int lines = 0;
  for (auto it = std::sregex_iterator(plain.begin(), plain.end(), path); it != std::sregex_iterator(); ++it, ++lines)
    EXPECT_GE(count_of((*it)[2].str(), "M"), 2u) << "level " << (*it)[1];
  EXPECT_GE(lines, 3);
  // Level 20: one piece in each of the five rows of squares between columns 1 and 2, not the corner's.
  const auto at20 = plain.find("data-level=\"20\" d=\"");
  ASSERT_NE(at20, std::string::npos);
  const std::string d20 = plain.substr(at20, plain.find("\"/>", at20) - at20);
  EXPECT_EQ(count_of(d20, "M"), 5u) << d20;
  // Without cell texts the values stand beside their lines; with them, on the colour scale instead.
  EXPECT_GE(count_of(plain, "class=\"contour-label\""), 3u);
  for (double v : h.values) h.cell_text.push_back(std::isfinite(v) ? chart::tick_text(v, 1) : "x");
  const auto texts = chart::heat_map(h);
  expect_well_formed(texts);
  EXPECT_EQ(count_of(texts, "class=\"contour-label\""), 0u);
  EXPECT_EQ(count_of(texts, "class=\"contour-mark\""), count_of(texts, "<path class=\"contour\""));
  EXPECT_NE(texts.find("its value marked on the colour scale"), std::string::npos);
}

TEST(ChartHistogram, BinsCountEveryFiniteValue) {
  chart::Histogram h;
  h.title = "TNPV";
  h.x = axis("TNPV ($/SY)");
  for (int i = 0; i < 1000; ++i) h.values.push_back(std::sin(i) * 10 + 50);
  h.values.push_back(kNaN);
  h.bins = 20;
  h.marks = {{41, "5th"}, {50, "50th"}, {59, "95th"}};
  const auto svg = chart::histogram(h);
  expect_well_formed(svg);
  int total = 0;
  for (double c : attr_values(svg, "data-count")) total += static_cast<int>(c);
  EXPECT_EQ(total, 1000);
  EXPECT_LE(count_of(svg, "class=\"bin\""), 20u);
  EXPECT_EQ(count_of(svg, "class=\"mark\""), 3u);
  EXPECT_NE(svg.find(">1000 values</text>"), std::string::npos);
  EXPECT_NE(svg.find(">95th</text>"), std::string::npos);
  // All equal, or nothing at all: still a chart.
  chart::Histogram same;
  same.values = {3, 3, 3};
  expect_well_formed(chart::histogram(same));
  expect_well_formed(chart::histogram({}));
}

TEST(ChartStack, ChartsOneUnderAnother) {
  chart::LineChart a;
  a.series.push_back(series("a", {0, 1}, {0, 1}));
  chart::Histogram b;
  b.values = {1, 2, 3};
  const auto svg = chart::stack_vertically({chart::line_chart(a, 600, 300), chart::histogram(b, 500, 200)});
  expect_well_formed(svg);
  EXPECT_EQ(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"charts\" width=\"600\" height=\"500\""), 0u);
  EXPECT_NE(svg.find("<svg x=\"0\" y=\"300\""), std::string::npos);
  EXPECT_EQ(count_of(svg, "<svg"), 3u);
}

TEST(ChartXmlCheck, FindsWhatIsNotWellFormed) {
  using tolvan::test::xml_problem;
  EXPECT_EQ(xml_problem("<a x=\"1\"><b/>t&amp;</a>"), "");
  EXPECT_NE(xml_problem("<a><b></a></b>"), "");
  EXPECT_NE(xml_problem("<a x=1></a>"), "");
  EXPECT_NE(xml_problem("<a x=\"1\" x=\"2\"></a>"), "");
  EXPECT_NE(xml_problem("<a>&nbsp;</a>"), "");
  EXPECT_NE(xml_problem("<a>x < y</a>"), "");
  EXPECT_NE(xml_problem("<a></a><b></b>"), "");
  EXPECT_NE(xml_problem(std::string("<a>\x0c</a>")), "");
  EXPECT_NE(xml_problem("<a>"), "");
}
