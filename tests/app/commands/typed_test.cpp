// What is typed is what is built, through the built program: SI problems
// whose values five columns hold only to their last digit (150 mm is 5.906
// in., 150.0124 mm) are shown as typed in the results table, the JSON and
// the page, and built as typed; a value wider than its columns goes in with
// the most significant digits they take, TOLVAN1A reads it so, and
// `tolvan check` warns of a number its columns hold more than 0.5 % off.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include <nlohmann/json.hpp>

#include "app/companion_support.h"
#include "app/operations/toml_problem.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

// An example as the TOML of an SI problem, as `tolvan convert --units si`
// writes it.
std::string si_example(const std::string& path) {
  const fs::path p = fs::path(TOLVAN_EXAMPLES) / path;
  return app::toml_of(engine::Problem::read(slurp(p), p.filename().string()), app::Units::SI);
}

// The text with the value of the first line that starts with `key = `
// replaced (its comment kept).
std::string with_value(std::string text, const std::string& key, const std::string& value) {
  const std::regex line("(^|\n)" + key + " = [^#\n]*");
  std::smatch m;
  if (!std::regex_search(text, m, line)) throw std::logic_error("no " + key);
  return text.replace(static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0)),
                      m[1].str() + key + " = " + value + " ");
}

// The rows of the page's table of thicknesses: band, designed, to build.
struct Built {
  std::string band, designed, built;
};
std::vector<Built> thickness_table(const std::string& page) {
  const std::size_t from = page.find("<table class=\"thicknesses\"");
  const std::string t = page.substr(from, page.find("</table>", from) - from);
  std::vector<Built> rows;
  const std::regex row("<th scope=\"row\"[^>]*>([^<]*)</th><td[^>]*>[^<]*</td><td class=\"num\">([^<]*)</td>"
                       "<td class=\"num suggestion\">([^<]*)</td>");
  for (auto it = std::sregex_iterator(t.begin(), t.end(), row); it != std::sregex_iterator(); ++it)
    rows.push_back({(*it)[1], (*it)[2], (*it)[3]});
  return rows;
}

std::string cell(const std::vector<std::vector<std::string>>& table, const std::string& column) {
  const auto& h = table.at(0);
  const auto at = std::find(h.begin(), h.end(), column);
  if (at == h.end()) throw std::logic_error("no column " + column);
  return table.at(1).at(static_cast<std::size_t>(at - h.begin()));
}

TEST(Typed, AThicknessGivenInSiIsShownAndBuiltAsTyped) {
  // Each case: a value typed in SI that five columns hold to 0.001 in.
  // (each a little over what was typed), the column of the results table,
  // the JSON figure and the band of the page that show it. Before, the table
  // showed 150.0124 and the page built the next step, 160 mm.
  const struct {
    const char* example;
    const char* key;
    const char* value;  // mm
    const char* column;
    std::vector<std::string> json;  // the path of the figure
    const char* band;
    const char* built;  // on the page
  } cases[] = {
      {"rigid/RIGID.DAT", "thsb", "150.0", "subbase thickness (mm)", {"subbase", "thickness_mm"}, "subbase: GRANULAR",
       "150.0"},
      {"flexible/FLEX.DAT", "thspec", "150.0", "layer1 thickness (mm)", {"layers", "0", "thickness_mm"},
       "layer 1: ASPH CONC", "150.0 (given)"},
      {"flexible-overlay/FLEXOV.DAT", "thmov", "110.0", "overlay1 thickness (mm)", {"overlays", "0", "thickness_mm"},
       "first overlay: ASPH CONC", "110.0"},
      {"rigid-overlay/RIGIDOV.DAT", "thmro", "170.0", "overlay1 thickness (mm)", {"overlays", "0", "thickness_mm"},
       "first overlay: BONDED", "170.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.example) + " " + c.key + " = " + c.value);
    Scratch s;
    spit(s / "si.toml", with_value(si_example(c.example), c.key, c.value));
    const Tolvan run = tolvan(s.dir(), {"run", "si.toml", "-q", "-o", "out", "--units", "si", "--json", "r.json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string mm = std::string(c.value).substr(0, std::string(c.value).find('.'));
    EXPECT_EQ(cell(read_csv(s / "out/results.csv"), c.column), mm);
    nlohmann::json j = nlohmann::json::parse(slurp(s / "r.json"))[0];
    for (const std::string& k : c.json) j = k == "0" ? j[0] : j[k];
    EXPECT_EQ(j.get<double>(), std::stod(mm));

    const Tolvan report = tolvan(s.dir(), {"report", "si.toml", "--units", "si", "-o", "page.html"});
    ASSERT_EQ(report.status, 0) << report.err;
    const std::string page = slurp(s / "page.html");
    bool found = false;
    for (const Built& b : thickness_table(page))
      if (b.band == c.band) {
        found = true;
        EXPECT_EQ(b.designed, mm + ".0");
        EXPECT_EQ(b.built, c.built);
      }
    EXPECT_TRUE(found) << c.band;
    // The cross-section's label of the band.
    EXPECT_NE(page.find(", " + mm + ".0 mm"), std::string::npos);

    // The same problem in customary units (the columns it stands for) is the
    // same design, its figures converted in full.
    spit(s / "c.DAT", app::problem_from_toml_text(slurp(s / "si.toml"), "si.toml").text());
    ASSERT_EQ(tolvan(s.dir(), {"run", "c.DAT", "-q", "-o", "cout", "--units", "si"}).status, 0);
    const auto customary = read_csv(s / "cout/results.csv"), typed = read_csv(s / "out/results.csv");
    EXPECT_NE(cell(customary, c.column), mm);
    EXPECT_NEAR(std::stod(cell(customary, c.column)), std::stod(mm), 0.03);
    EXPECT_EQ(cell(customary, "total net present value ($/m²)"), cell(typed, "total net present value ($/m²)"));
  }
}

TEST(Typed, OptimiseBuildsTheMinimumOverlayAsTyped) {
  // The least-cost design's thicknesses to build: a 110 mm minimum overlay
  // given in SI (4.331 in., 110.0074 mm) is built as 110 mm, not 120 mm.
  Scratch s;
  spit(s / "ov.toml", with_value(si_example("flexible-overlay/FLEXOV.DAT"), "thmov", "110.0"));
  const Tolvan t =
      tolvan(s.dir(), {"optimise", "ov.toml", "--vary", "RELIAB=90,95", "--units", "si", "--round", "10", "-q", "-o", "o"});
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find("overlay 1 110.0 mm (designed 110.0)"), std::string::npos) << t.out;
}

TEST(Typed, AValueWiderThanItsColumnsKeepsTheDigitsTheyTakeAndTolvan1aReadsThem) {
  // Each case: a TOML problem with a value its columns cannot hold in plain
  // digits, the text `tolvan convert` writes in them and the value TOLVAN1A
  // echoes in its report. 724 MPa is 105007.6 psi: before, "1E5" (100000,
  // 4.8 % less); 123457000 ESAL in eight columns was refused.
  const struct {
    const char* example;
    bool si;
    const char* key;
    const char* value;
    int record, first, width;
    const char* columns;
    const char* echo;  // a line of TOLVAN1A's report
  } cases[] = {
      {"flexible/FLEX.DAT", true, "moduli", "[724, 724]", 5, 1, 10, "105E3105E3",
       "Modulus (psi): 105000. 105000.      0."},
      {"rigid/RIGID.DAT", false, "esal0", "123457000.0", 10, 18, 8, "123457E3",
       "Initial Yearly 18-kip ESAL (both directions)      123457000."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    const fs::path p = fs::path(TOLVAN_EXAMPLES) / c.example;
    const std::string base =
        app::toml_of(engine::Problem::read(slurp(p), p.filename().string()), c.si ? app::Units::SI : app::Units::Customary);
    Scratch s;
    spit(s / "wide.toml", with_value(base, c.key, c.value));
    const Tolvan conv = tolvan(s.dir(), {"convert", "wide.toml", "-o", "WIDE.DAT"});
    ASSERT_EQ(conv.status, 0) << conv.err;
    const std::string dat = slurp(s / "WIDE.DAT");
    const std::vector<std::string> recs = split_records(dat);
    ASSERT_GE(recs.size(), static_cast<std::size_t>(c.record));
    const std::string& rec = recs[static_cast<std::size_t>(c.record - 1)];
    EXPECT_EQ(rec.substr(static_cast<std::size_t>(c.first - 1), static_cast<std::size_t>(c.width)), c.columns) << rec;
    const RunResult ref = tolvan1a("WIDE.DAT", dat);
    ASSERT_TRUE(ref.file("TOLVAN1P.DAT"));
    EXPECT_NE(ref.file("TOLVAN1P.DAT")->find(c.echo), std::string::npos) << c.echo;
    // tolvan check: nothing held off by more than 0.5 %.
    const Tolvan check = tolvan(s.dir(), {"check", "wide.toml", "-q"});
    EXPECT_EQ(check.err.find("as typed"), std::string::npos) << check.err;
  }
}

TEST(Typed, CheckWarnsOfANumberItsColumnsHoldMoreThanHalfAPercentOff) {
  const struct {
    const char* key;
    const char* value;
    const char* warning;  // "" for none
  } cases[] = {
      // 0.0003 mm is 1.1811e-05 in.: "12E-6" in five columns, 1.6 % more.
      {"vr", "0.0003",
       "si.toml:21: warning 1: [roadbed] vr (VR): VR = 0.0003 mm as typed (1.1811024e-05 in.) is held as \"12E-6\", "
       "1.2e-05 in. (0.00030480002 mm), 1.6 % more: no text of its 5 columns comes closer"},
      {"vr", "0.3", ""},           // .0118 in.: 0.09 % off
      {"moduli", "[724]", ""},     // 105E3: 0.007 % off
      {"lanew", "3.65", ""},       // 11.98 ft: 0.04 % off
      {"shldw", "0.000003", ""},   // 9.84e-06 ft: "98E-7", 0.43 % off (before, "0")
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    Scratch s;
    spit(s / "si.toml", with_value(si_example("flexible/FLEX.DAT"), c.key, c.value));
    const Tolvan t = tolvan(s.dir(), {"check", "si.toml", "-q"});
    if (std::string(c.warning).empty()) {
      EXPECT_EQ(t.err.find("as typed"), std::string::npos) << t.err;
    } else {
      EXPECT_NE(t.err.find(c.warning), std::string::npos) << t.err;
      EXPECT_EQ(t.status, 3) << t.err;
    }
  }
}

// The rows of a study of an SI problem show what `tolvan run --units si`
// shows of each variant written out by hand: the varied values as given
// (the grid's points, the draws), the thicknesses as typed and designed,
// and the costs, value for value; the answer of a least cost names the
// values as given too. Before, a study converted every figure in full:
// 99.9998 for a layer of 100 mm, 3.651504 for a lane of 3.651 m, and the
// answer gave THSPEC(1) = 9.843 (inches) for 250 mm.
TEST(Typed, StudyRowsOfAnSiProblemAreWhatRunShowsOfEachVariantWrittenOut) {
  const struct {
    const char* what;
    std::vector<std::string> args;  // after the problem
    const char* table;
    // The values the varied columns may show, as typed (none: drawn).
    std::vector<std::string> thicknesses, lanes;
    std::vector<std::string> answer;  // what the printed answer says of them
  } cases[] = {
      {"grid", {"sweep", "--vary", "THSPEC(1)=100:200:3", "--vary", "lanew=3.5,3.651"}, "sweep.csv",
       {"100", "150", "200"}, {"3.5", "3.651"}, {}},
      {"least cost", {"optimise", "--vary", "THSPEC(1)=100:250:4", "--vary", "lanew=3.5,3.65"}, "candidates.csv",
       {"100", "150", "200", "250"}, {"3.5", "3.65"},
       {"8 candidates (THSPEC(1) 100 to 250 (4 values), LANEW 3.5 to 3.65 (2 values))", "LANEW = 3.65 (candidate ",
        "input as given: THSPEC(1) = 0, LANEW = 3.658 (not a candidate)"}},
      {"Monte Carlo",
       {"sweep", "--samples", "4", "--dist", "THSPEC(1)=normal(150,5)", "--dist", "lanew=uniform(3.4,3.7)"},
       "samples.csv", {}, {}, {}},
  };
  const std::string base = si_example("flexible/FLEX.DAT");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    spit(s / "si.toml", base);
    std::vector<std::string> args = {c.args[0], "si.toml"};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    args.insert(args.end(), {"-o", "study", "-q"});
    const Tolvan t = tolvan(s.dir(), args);
    ASSERT_EQ(t.status, 0) << t.err;
    for (const std::string& a : c.answer) EXPECT_NE(t.out.find(a), std::string::npos) << a << "\n" << t.out;
    const auto study = read_csv(s / "study" / c.table);
    const auto& h = study.at(0);
    const auto column = [&](const std::string& name) {
      const auto at = std::find(h.begin(), h.end(), name);
      if (at == h.end()) throw std::logic_error("no column " + name);
      return static_cast<std::size_t>(at - h.begin());
    };
    const std::size_t thickness = column("THSPEC(1) (mm)"), lane = column("LANEW (m)");
    ASSERT_GE(study.size(), 5u);
    for (std::size_t r = 1; r < study.size(); ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      const auto typed = [](std::string v) { return v.find_first_of(".e") == std::string::npos ? v + ".0" : v; };
      spit(s / "v.toml", with_value(with_value(base, "thspec", typed(study[r][thickness])), "lanew",
                                    typed(study[r][lane])));
      const Tolvan run = tolvan(s.dir(), {"run", "v.toml", "--units", "si", "-o", "run", "-q"});
      ASSERT_TRUE(run.status == 0 || run.status == 2) << run.err;
      const auto by_hand = read_csv(s / "run/results.csv");
      std::size_t compared = 0;
      for (std::size_t k = 0; k < by_hand[0].size(); ++k) {
        const auto at = std::find(h.begin(), h.end(), by_hand[0][k]);
        if (at == h.end() || *at == "input") continue;
        const std::string& mine = study[r].at(static_cast<std::size_t>(at - h.begin()));
        // A candidate's message says why it is not ranked as well.
        if (*at == "message" && mine.rfind("not ranked", 0) == 0) {
          ++compared;
          continue;
        }
        EXPECT_EQ(mine, by_hand.at(1).at(k)) << by_hand[0][k];
        ++compared;
      }
      EXPECT_EQ(compared, by_hand[0].size() - 5);  // all but input, section cost, SHA-256, program, units
      // The layer given is shown as its value typed: 100, not 99.9998.
      EXPECT_EQ(study[r][column("layer1 thickness (mm)")], cell(by_hand, "layer1 thickness (mm)"));
      if (c.thicknesses.empty()) continue;
      const auto one_of = [](const std::vector<std::string>& v, const std::string& x) {
        return std::find(v.begin(), v.end(), x) != v.end();
      };
      EXPECT_TRUE(one_of(c.thicknesses, study[r][thickness])) << study[r][thickness];
      EXPECT_TRUE(one_of(c.lanes, study[r][lane])) << study[r][lane];
      EXPECT_EQ(study[r][column("layer1 thickness (mm)")], study[r][thickness]);
    }
  }
}

}  // namespace
}  // namespace tolvan::testing
