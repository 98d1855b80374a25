// Results in SI: every figure of the table and the JSON with a unit is the
// customary result converted; TOLVAN1A's files stay as they are.
#include <gtest/gtest.h>

#include <charconv>

#include "app/companion_support.h"
#include "app/core/si_results.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

// Splits on line ends first, then on commas outside quotes. Each quote only switches the quoted
// state and is dropped, so "a,b",c gives the cells a,b and c. The state starts afresh on each
// line, so a line end within quotes would cut a row in two.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (char c : line) {
      if (c == '"') quoted = !quoted;
      else if (c == ',' && !quoted) cells.push_back(std::exchange(cell, ""));
      else cell += c;
    }
    // No comma follows the last cell, so it is added here; a line ending in a comma gets an empty
    // last cell.
    cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// Reads the number at the start of the text whatever the locale, and gives 0 where there is none,
// so callers pass over empty cells first.
double number_of(const std::string& s) {
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

TEST(SiResults, RunInSiIsTheCustomaryResultConverted) {
  Scratch s;
  std::vector<std::string> args = {"run", "-q", "-o", "c"};
  for (const char* f : {"flexible/FLEX.DAT", "rigid/RIGID.DAT", "flexible-overlay/FLEXOV.DAT", "rigid-overlay/RIGIDOV.DAT"})
    args.push_back((fs::path(TOLVAN_EXAMPLES) / f).string());
  std::vector<std::string> si_args = args;
  // Index 3 is the folder after "-o". The problem files stay the same and in the same order, so
  // rows and JSON entries of the two runs pair up by index.
  si_args[3] = "s";
  si_args.insert(si_args.end(), {"--units", "si", "--json", "s.json"});
  args.insert(args.end(), {"--json", "c.json"});
  ASSERT_EQ(tolvan(s.dir(), args).status, 0);
  const Tolvan t = tolvan(s.dir(), si_args);
  ASSERT_EQ(t.status, 0) << t.err;
  for (const char* p : {"/FLEX/TOLVAN1P.DAT", "/RIGIDOV/TOLVAN1S.DAT"})
    EXPECT_EQ(slurp(s / (std::string("c") + p)), slurp(s / (std::string("s") + p)));

  const auto c = csv_rows(slurp(s / "c/results.csv")), si = csv_rows(slurp(s / "s/results.csv"));
  ASSERT_EQ(c.size(), si.size());
  int converted = 0;
  for (std::size_t col = 0; col < c[0].size(); ++col) {
    const std::string& h = c[0][col];
    SCOPED_TRACE(h);
    const bool in = h.ends_with("(in.)"), sy = h.ends_with("($/SY)");
    // The 5 characters of "(in.)" are cut off and the SI unit put in their place; "($/SY)" below
    // has 6.
    if (in) EXPECT_EQ(si[0][col], h.substr(0, h.size() - 5) + "(mm)");
    else if (sy) EXPECT_EQ(si[0][col], h.substr(0, h.size() - 6) + "($/m²)");
    else EXPECT_EQ(si[0][col], h);
    for (std::size_t r = 1; r < c.size(); ++r) {
      if (h == "units") {  // the manifest's: what the table's figures are in
        EXPECT_EQ(c[r][col], "customary");
        EXPECT_EQ(si[r][col], "SI");
        continue;
      }
      // A column without either unit must hold the same text in both tables, not just a near
      // value.
      if (!in && !sy) {
        EXPECT_EQ(si[r][col], c[r][col]);
        continue;
      }
      if (c[r][col].empty()) continue;
      // A square yard is 0.83612736 m², so a cost per m² is the larger figure: 10 $/SY is 11.96
      // $/m².
      const double want = number_of(c[r][col]) * (in ? 25.4 : 1 / 0.83612736);
      // The relative part allows for the rounding of the digits written; the absolute part keeps
      // the tolerance above zero where the figure is 0.
      EXPECT_NEAR(number_of(si[r][col]), want, std::abs(want) * 1e-6 + 1e-6);
      ++converted;
    }
  }
  // Without this the test would pass with nothing converted, for example if no header ended in a
  // unit looked for above.
  EXPECT_GT(converted, 40);

  // JSON entries follow the order of the files given: 0 flexible, 1 rigid, 2 flexible overlay. The
  // unit is part of the key, so the two runs are read under different names.
  const auto cj = nlohmann::json::parse(slurp(s / "c.json")), sj = nlohmann::json::parse(slurp(s / "s.json"));
  EXPECT_NEAR(sj[0]["layers"][0]["thickness_mm"].get<double>(), cj[0]["layers"][0]["thickness_in"].get<double>() * 25.4, 1e-3);
  EXPECT_NEAR(sj[0]["roadbed_modulus_mpa"].get<double>(), cj[0]["roadbed_modulus_psi"].get<double>() * 0.00689475729, 1e-5);
  EXPECT_NEAR(sj[1]["effective_k_mpa_per_m"].get<double>(), cj[1]["effective_k_pci"].get<double>() * 0.271447137526, 1e-3);
  EXPECT_NEAR(sj[1]["costs_per_m2"]["TNPV"].get<double>(), cj[1]["costs_per_sy"]["TNPV"].get<double>() / 0.83612736, 1e-4);
  // The SI key replaces the customary one and does not stand beside it.
  EXPECT_FALSE(sj[1].contains("costs_per_sy"));
  EXPECT_EQ(sj[2]["overlays"][0]["year_placed"], cj[2]["overlays"][0]["year_placed"]);
}

// sweep --units si: the grid's and the samples' tables, the varied input's
// column included, are the customary tables converted.
TEST(SiResults, SweepAndOptimiseTablesInSi) {
  Scratch s;
  const std::string flex = (fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT").string();
  // varied_column is where the varied input's header is expected in the SI table, and varied is
  // its text there.
  const struct {
    std::string command, file;
    std::vector<std::string> args;
    std::size_t varied_column;
    std::string varied;
  } cases[] = {
      {"sweep", "sweep.csv", {"--vary", "THSPEC(1)=4,5", "--vary", "lanew=11,12"}, 0, "THSPEC(1) (mm)"},
      {"sweep", "samples.csv", {"--samples", "6", "--dist", "layer[2].thspec=uniform(4,8)"}, 1, "THSPEC(2) (mm)"},
      {"optimise", "candidates.csv", {"--vary", "RELIAB=85,90", "--vary", "lanew=11,12"}, 3, "LANEW (m)"},
  };
  for (const auto& [command, file, args, varied_column, varied] : cases) {
    SCOPED_TRACE(file);
    std::vector<std::string> c = {command, "-q", "-o", "c", flex}, si = {command, "-q", "-o", "s", "--units", "si", flex};
    // Both runs get the same values, read as customary in each: THSPEC(1)=4 is 4 in. and shows as
    // 101.6 mm. The samples must also come out alike in both, as rows are compared one to one.
    c.insert(c.end(), args.begin(), args.end());
    si.insert(si.end(), args.begin(), args.end());
    ASSERT_EQ(tolvan(s.dir(), c).status, 0);
    ASSERT_EQ(tolvan(s.dir(), si).status, 0);
    const auto a = csv_rows(slurp(s / "c" / file)), b = csv_rows(slurp(s / "s" / file));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t col = 0; col < a[0].size(); ++col) {
      const std::string& h = a[0][col];
      // A factor of 1 stands for a column without a unit to convert; its cells, and empty ones,
      // must match as text.
      const double f = h.ends_with("(in.)") ? 25.4 : h.ends_with("(ft)") ? 0.3048 : h.ends_with("($/SY)") ? 1 / 0.83612736 : 1;
      for (std::size_t r = 1; r < a.size(); ++r) {
        if (f == 1 || a[r][col].empty()) {
          EXPECT_EQ(b[r][col], a[r][col]) << h;
          continue;
        }
        const double want = number_of(a[r][col]) * f;
        EXPECT_NEAR(number_of(b[r][col]), want, std::abs(want) * 1e-6 + 1e-6) << h;
      }
    }
    // The loop compares cells below the header only, so the varied column's own label is checked
    // here.
    EXPECT_EQ(b[0][varied_column], varied);
  }
}

// A unit with no SI form, such as years, passes through unchanged, as does any figure asked for in
// customary units.
TEST(SiResults, AFigureAndItsLabel) {
  const app::Figure f = app::figure_in(2, "in.", app::Units::SI);
  EXPECT_DOUBLE_EQ(f.value, 50.8);
  EXPECT_EQ(f.unit, "mm");
  EXPECT_EQ(app::figure_in(2, "in.", app::Units::Customary).unit, "in.");
  EXPECT_EQ(app::figure_in(20, "years", app::Units::SI).unit, "years");
  // As the page and the pictures write a figure in SI.
  const struct {
    double customary;
    const char* unit;
    const char* text;
  } texts[] = {
      {7.47, "in.", "189.7 mm"},        {0, "in.", "0.0 mm"},          {100, "in.", "2,540.0 mm"},
      {-0.001, "in.", "0.0 mm"},        {-2, "in.", "-50.8 mm"},       {450000, "psi", "3,103 MPa"},
      {650, "psi", "4.482 MPa"},        {200, "pci", "54.29 MPa/m"},   {12.5, "$/SY", "14.95 $/m²"},
      {1234.56, "$/SY", "1,476.52 $/m²"},
  };
  // 7.47 in. is 189.738 mm, written 189.7. Decimals of a modulus depend on its size: 650 psi gives
  // 4.482 MPa, 450000 psi 3,103 MPa. A value that rounds to zero loses its minus sign: -0.001 in.
  // is -0.0254 mm, written 0.0.
  for (const auto& t : texts) EXPECT_EQ(app::si_text(t.customary, t.unit), t.text) << t.customary << " " << t.unit;
}

}  // namespace
}  // namespace tolvan::testing
