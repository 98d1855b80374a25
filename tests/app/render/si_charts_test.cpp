// Charts and summaries with --units si: a grid sweep's axes, scales and
// cells, a Monte Carlo's summary, histograms and printed summary, and the
// least-cost answer, its chart and bounds, each figure the customary result
// converted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/companion_support.h"
#include "app/core/si_results.h"

namespace tolvan::testing {
namespace {

// The first data row's cell under the column named `column` of a CSV.
double first_row_cell(const std::string& csv, const std::string& column) {
  std::istringstream in(csv);
  std::string header, row;
  std::getline(in, header);
  std::getline(in, row);
  std::size_t at = 0;
  for (std::size_t from = 0, i = 0;; ++i) {
    const std::size_t comma = header.find(',', from);
    if (header.substr(from, comma - from) == column) { at = i; break; }
    if (comma == std::string::npos) ADD_FAILURE() << "no column " << column;
    from = comma + 1;
  }
  std::size_t from = 0;
  for (std::size_t i = 0; i < at; ++i) from = row.find(',', from) + 1;
  return std::stod(row.substr(from, row.find(',', from) - from));
}

TEST(SiCharts, GridSweepChartsCarrySiUnitsOnly) {
  struct Case {
    const char* what;
    std::vector<std::string> vary;
    const char* si_axis;  // a converted axis label of the swept input
  };
  const Case cases[] = {
      {"line charts over a thickness", {"--vary", "THSPEC(1)=2:5:4"}, "THSPEC(1) (mm)"},
      {"heat map", {"--vary", "GROWTH=0:4:3", "--vary", "RMOD=0.8:1.2:3"}, "thickness (mm)"},
  };
  Scratch s;
  spit(s / "F.DAT", slurp(std::filesystem::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> si = {"sweep", "F.DAT", "-o", "si", "--units", "si", "-q"}, us = {"sweep", "F.DAT", "-o", "us", "-q"};
    si.insert(si.end(), c.vary.begin(), c.vary.end());
    us.insert(us.end(), c.vary.begin(), c.vary.end());
    const Tolvan a = tolvan(s.dir(), si), b = tolvan(s.dir(), us);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    const std::string svg = slurp(s / "si" / "sweep.svg");
    EXPECT_NE(svg.find(c.si_axis), std::string::npos);
    EXPECT_NE(svg.find("total net present value ($/m\u00b2)"), std::string::npos);
    for (const char* customary : {"in.)", "$/SY", "psi"}) EXPECT_EQ(svg.find(customary), std::string::npos) << customary;
    EXPECT_NE(slurp(s / "us" / "sweep.svg").find("($/SY)"), std::string::npos);
    if (c.vary.size() == 4) {
      // The first cell shows the customary first thickness converted to mm.
      char cell[32];
      std::snprintf(cell, sizeof cell, ">%.1f<", first_row_cell(slurp(s / "us" / "sweep.csv"), "layer1 thickness (in.)") * 25.4);
      EXPECT_NE(svg.find(cell), std::string::npos) << cell;
    }
    std::filesystem::remove_all(s / "si");
    std::filesystem::remove_all(s / "us");
  }
}

// The SI factor of a header's unit ("layer1 thickness (in.)": 25.4); 1 for
// a unit the same in both.
double factor_of_header(const std::string& header) {
  const app::UnitConversion* c = app::conversion_of(app::unit_of_header(header));
  return c ? static_cast<double>(c->factor) : 1.0;
}

std::string two_decimals(double v) {
  char b[48];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SiCharts, MonteCarloSummaryHistogramsAndPrintedSummaryAreTheCustomaryOnesConverted) {
  Scratch s;
  spit(s / "F.DAT", slurp(std::filesystem::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
  spit(s / "R.DAT", slurp(std::filesystem::path(TOLVAN_EXAMPLES) / "rigid/RIGID.DAT"));
  const std::vector<std::string> args = {"sweep", "F.DAT", "R.DAT", "--samples", "300", "--dist",
                                         "RELIAB=uniform(80,99)", "--dist", "RMOD*=normal(1,0.1)", "-q"};
  std::vector<std::string> si = args, us = args;
  for (const char* a : {"-o", "si", "--units", "si"}) si.push_back(a);
  for (const char* a : {"-o", "us"}) us.push_back(a);
  const Tolvan a = tolvan(s.dir(), si), b = tolvan(s.dir(), us);
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;

  // summary.csv: every row's name in SI, its statistics (mean to the 95th
  // percentile) the customary ones times the factor, the rest as they are.
  const auto sr = read_csv(s / "si" / "summary.csv"), ur = read_csv(s / "us" / "summary.csv");
  ASSERT_EQ(sr.size(), ur.size());
  ASSERT_GT(sr.size(), 10u);
  std::size_t converted = 0;
  for (std::size_t i = 1; i < sr.size(); ++i) {
    SCOPED_TRACE(ur[i][1]);
    ASSERT_EQ(sr[i].size(), ur[i].size());
    const double f = factor_of_header(ur[i][1]);
    EXPECT_EQ(sr[i][1], app::header_in({ur[i][1]}, app::Units::SI)[0]);
    EXPECT_FALSE(has(sr[i][1], "in.)") || has(sr[i][1], "$/SY")) << sr[i][1];
    converted += f != 1;
    for (std::size_t k = 0; k < sr[i].size(); ++k) {
      if (k < 3 || k > 7 || ur[i][k].empty()) {
        if (k != 1) {
          EXPECT_EQ(sr[i][k], ur[i][k]) << k;
        }
        continue;
      }
      EXPECT_NEAR(std::stod(sr[i][k]), std::stod(ur[i][k]) * f, 1e-9 * std::fabs(std::stod(ur[i][k]) * f)) << k;
    }
  }
  EXPECT_GT(converted, 10u);

  // The histograms: SI axes only, the marked percentiles those of the summary.
  const std::string svg = slurp(s / "si" / "histogram.svg");
  for (const char* customary : {"in.)", "$/SY"}) EXPECT_FALSE(has(svg, customary)) << customary;
  for (const char* unit : {"total net present value ($/m\u00b2)", "thickness (mm)", "difference ($/m\u00b2)"})
    EXPECT_TRUE(has(svg, unit)) << unit;
  for (std::size_t i = 1; i < sr.size(); ++i) {
    if (sr[i][0] == "F.DAT" && sr[i][1] == "total net present value ($/m\u00b2)") {
      EXPECT_TRUE(has(svg, "50%: " + two_decimals(std::stod(sr[i][6])))) << sr[i][6];
    }
  }

  // The printed summary: the same lines in SI, the mean that of the summary.
  EXPECT_FALSE(has(a.out, "$/SY") || has(a.out, "(in.)")) << a.out;
  EXPECT_TRUE(has(a.out, "thickness (mm) over the acceptable samples: mean ")) << a.out;
  for (std::size_t i = 1; i < sr.size(); ++i) {
    if (sr[i][0] == "F.DAT" && sr[i][1] == "total net present value ($/m\u00b2)") {
      EXPECT_TRUE(has(a.out, "total net present value ($/m\u00b2) over the acceptable samples: mean " +
                                 two_decimals(std::stod(sr[i][3]))))
          << a.out;
    }
  }
  EXPECT_TRUE(has(b.out, "total net present value ($/SY) over the acceptable samples")) << b.out;
}

TEST(SiCharts, LeastCostAnswerChartAndBoundsInSi) {
  Scratch s;
  spit(s / "O.DAT", slurp(std::filesystem::path(TOLVAN_EXAMPLES) / "flexible-overlay/FLEXOV.DAT"));
  // 6 in. is 152.4 mm exactly: the same bound, so the same ranking.
  const Tolvan a = tolvan(s.dir(), {"optimise", "O.DAT", "-o", "si", "-q", "--units", "si", "--round", "10", "--min",
                                    "TH(1)=152.4"});
  const Tolvan b = tolvan(s.dir(), {"optimise", "O.DAT", "-o", "us", "-q", "--round", "0.5", "--min", "TH(1)=6"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  const auto sr = read_csv(s / "si" / "candidates.csv"), ur = read_csv(s / "us" / "candidates.csv");
  ASSERT_EQ(sr.size(), ur.size());
  std::size_t not_ranked = 0;
  for (std::size_t i = 1; i < sr.size(); ++i) {
    EXPECT_EQ(sr[i][0], ur[i][0]) << "rank of row " << i;
    EXPECT_EQ(sr[i][1], ur[i][1]) << "candidate of row " << i;
    not_ranked += ur[i][0].empty();
  }
  EXPECT_GT(not_ranked, 0u);
  EXPECT_LT(not_ranked, sr.size() - 1);
  // The winner's costs: its customary row converted, to the cent.
  std::size_t tnpv = 0, ccip = 0;
  for (std::size_t k = 0; k < ur[0].size(); ++k) {
    if (ur[0][k] == "total net present value ($/SY)") tnpv = k;
    if (ur[0][k] == "initial construction ($/SY)") ccip = k;
  }
  ASSERT_TRUE(tnpv && ccip);
  const double f = factor_of_header(ur[0][tnpv]);
  EXPECT_TRUE(has(a.out, "total net present value " + two_decimals(std::stof(ur[1][tnpv]) * f) +
                             " $/m\u00b2, initial construction " + two_decimals(std::stof(ur[1][ccip]) * f) +
                             " $/m\u00b2"))
      << a.out;
  EXPECT_TRUE(has(a.out, "built in steps of 10 mm")) << a.out;
  EXPECT_TRUE(has(b.out, "built in steps of 0.5 in.")) << b.out;
  const std::string svg = slurp(s / "si" / "optimise.svg");
  EXPECT_TRUE(has(svg, "($/m\u00b2)")) << svg.substr(0, 400);
  EXPECT_FALSE(has(svg, "$/SY") || has(a.out, "$/SY") || has(a.out, " in.")) << a.out;

  // A bound in millimetres, and its message in the rows it excludes.
  const Tolvan g = tolvan(s.dir(), {"optimise", "O.DAT", "--vary", "THSPEC(1)=0,6.5,8,9", "-o", "g", "-q", "--units",
                                    "si", "--max", "TH(1)=200"});
  ASSERT_EQ(g.status, 0) << g.err;
  const std::string rows = slurp(s / "g" / "candidates.csv");
  EXPECT_TRUE(has(rows, "not ranked: TH(1) 203.2 mm is above --max TH(1)=200")) << rows;
  EXPECT_TRUE(has(rows, "not ranked: TH(1) 228.6 mm is above --max TH(1)=200")) << rows;
  const std::string line = slurp(s / "g" / "optimise.svg");
  EXPECT_TRUE(has(line, "THSPEC(1) (mm)") && has(line, "cost ($/m\u00b2)")) << line.substr(0, 400);
  // Candidates outside the bounds solved: marked as not ranked, not as failed.
  std::size_t marks = 0;
  for (std::size_t at = line.find("class=\"not-ranked\""); at != std::string::npos; at = line.find("class=\"not-ranked\"", at + 1)) ++marks;
  EXPECT_EQ(marks, 2u);
  EXPECT_FALSE(has(line, "class=\"failed\""));
}

}  // namespace
}  // namespace tolvan::testing
