// The charts of a grid sweep with --units si: every axis, scale and cell in
// SI, each figure the customary result converted.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "app/companion_support.h"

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

}  // namespace
}  // namespace tolvan::testing
