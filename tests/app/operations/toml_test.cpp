// Readable problems: fixed columns to TOML and back gives a file that
// TOLVAN1A runs to the same files, for every example, fixture and random
// problems of every shape; what is wrong in a TOML problem is named by file,
// line and key; tolvan convert and tolvan new through the built program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "app/operations/toml_problem.h"
#include "app/companion_support.h"
#include "support/run_program.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;
using app::problem_from_toml_text;
using app::toml_of;
using app::Units;

void expect_same_runs(const std::string& name, const std::string& original, const std::string& converted) {
  const RunResult a = tolvan1a(name, original), b = tolvan1a(name, converted);
  EXPECT_EQ(a.status, b.status);
  EXPECT_TRUE(same_bytes(a.console, b.console));
  for (const char* f : {"TOLVAN1P.DAT", "TOLVAN1S.DAT", "TOLVAN1X.DAT"}) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(a.file(f) && b.file(f));
    EXPECT_TRUE(same_bytes(*a.file(f), *b.file(f)));
  }
}

// Every input of the problem holds the same bits (numbers) or characters
// (texts and codes) after the round trip.
void expect_same_inputs(const engine::Problem& a, const engine::Problem& b) {
  ASSERT_EQ(a.shape().name(), b.shape().name());
  for (const engine::NamedInput& n : engine::named_inputs()) {
    if (a.record_of(n) == 0) continue;
    SCOPED_TRACE(std::string(n.name));
    if (n.kind == engine::Kind::Real || n.kind == engine::Kind::Integer) {
      const float x = static_cast<float>(a.value(n.name)), y = static_cast<float>(b.value(n.name));
      EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << x << " became " << y;
    } else {
      EXPECT_EQ(a.text_of(n.name), b.text_of(n.name));
    }
  }
}

engine::Problem round_trip(const engine::Problem& p) { return problem_from_toml_text(toml_of(p), "P.toml"); }

TEST(TomlProblem, EveryExampleAndFixtureRoundTripsToTheSameTolvan1aFiles) {
  for (const Sample& s : sample_inputs()) {
    SCOPED_TRACE(s.path.string());
    const std::string text = slurp(s.path);
    const engine::Problem p = engine::Problem::read(text, s.name);
    const engine::Problem q = round_trip(p);
    expect_same_inputs(p, q);
    expect_same_runs(s.name, text, q.text());
    // Written again, the TOML is the same text.
    EXPECT_EQ(toml_of(q), toml_of(p));
  }
}

TEST(TomlProblem, RandomProblemsOfEveryShapeRoundTrip) {
  std::set<std::string> shapes;
  const auto problems = random_problems(400, 21);
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const auto& [name, text] = problems[i];
    SCOPED_TRACE(name);
    const engine::Problem p = engine::Problem::read(text, name);
    ASSERT_TRUE(p.ok());
    shapes.insert(p.shape().name());
    const engine::Problem q = round_trip(p);
    expect_same_inputs(p, q);
    const engine::Result a = engine::solve(p, {.texts = true}), b = engine::solve(q, {.texts = true});
    EXPECT_TRUE(same_bytes(a.texts->report, b.texts->report));
    EXPECT_TRUE(same_bytes(a.texts->summary, b.texts->summary));
    EXPECT_TRUE(same_bytes(a.texts->trace, b.texts->trace));
    if (i % 25 == 0) expect_same_runs(name, text, q.text());
  }
  EXPECT_EQ(shapes.size(), 8u);  // every shape, with one and two flexible overlays
}

TEST(TomlProblem, CodesWordsAndOddCharactersComeBackExactly) {
  const std::string flexov = slurp(fs::path(TOLVAN_EXAMPLES) / "flexible-overlay/FLEXOV.DAT");
  auto recs = split_records(flexov);
  const engine::Problem plain = engine::Problem::read(flexov, "FLEXOV.DAT");
  const std::string t = toml_of(plain);
  for (const char* word : {"pavement = \"flexible\"", "growth = \"compound\"", "kind = \"flexible\"",
                           "remaining_life = \"with-reliability\""})
    EXPECT_NE(t.find(word), std::string::npos) << word;
  EXPECT_EQ(t.find("pavement_code"), std::string::npos);

  // Lower-case and blank codes read as "other": kept as they stand.
  recs[6] = "x";           // a design all the same
  recs[8] = "r";           // flexible all the same
  recs[9][16] = 's';       // compound growth all the same
  recs[16] = " X";         // a flexible overlay without the reliability term
  recs[10] = "A\"SPH\\ C\tC" + recs[10].substr(11);  // quotes, backslashes and a tab in a text
  const std::string odd = join_records(recs);
  const engine::Problem p = engine::Problem::read(odd, "ODD.DAT");
  ASSERT_TRUE(p.ok());
  const std::string u = toml_of(p);
  for (const char* kept : {"analysis_code = \"x\"", "pavement_code = \"r\"", "growth = \"s\"", "kind = \" \"",
                           "remaining_life = \"without-reliability\"", R"(laydes = "A\"SPH\\ C\u0009C")"})
    EXPECT_NE(u.find(kept), std::string::npos) << kept << "\n" << u;
  const engine::Problem q = problem_from_toml_text(u, "ODD.toml");
  expect_same_inputs(p, q);
  expect_same_runs("ODD.DAT", odd, q.text());

  // One character stands for its code; the words for theirs.
  std::string v = u;
  v.replace(v.find("growth = \"s\""), 12, "growth = \"S\"");
  EXPECT_EQ(problem_from_toml_text(v, "V.toml").text_of("CODE(4)"), "S");
  v.replace(v.find("growth = \"S\""), 12, "growth = \"simple\"");
  EXPECT_EQ(problem_from_toml_text(v, "V.toml").text_of("CODE(4)"), "S");
}

// The line of the first occurrence of `what` in the text, counted from 1.
int line_of(const std::string& text, const std::string& what) {
  const std::size_t at = text.find(what);
  if (at == std::string::npos) throw std::logic_error("no " + what);
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("no " + from);
  return text.replace(at, from.size(), to);
}

TEST(TomlProblem, WhatIsWrongIsNamedByFileLineAndKey) {
  const std::string flex =
      toml_of(engine::Problem::read(slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"), "FLEX.DAT"));
  const std::string rigidov =
      toml_of(engine::Problem::read(slurp(fs::path(TOLVAN_EXAMPLES) / "rigid-overlay/RIGIDOV.DAT"), "R.DAT"));
  struct Case {
    const std::string* base;
    std::string from, to;  // the edit
    std::string at;        // the text whose line is named ("" for no line)
    std::string says;      // after "BAD.toml:LINE: "
    std::string also_from = "", also_to = "";  // a second edit, after the first
  };
  const Case cases[] = {
      {&flex, "reliab = 95.0", "reliab = 95.0\nreliability = 95.0", "reliability =", "[design] reliability: unknown key (did you mean `reliab`?)"},
      {&flex, "[costs]", "[cost]\nx = 1\n[costs]", "[cost]", "cost: unknown key"},
      {&flex, "reliab = 95.0", "reliab = \"high\"", "reliab =", "[design] reliab: a number is needed, not a text"},
      {&flex, "ps = 0.0", "ps = true", "ps =", "[roadbed] ps: a number is needed, not true or false"},
      {&flex, "nlanes = 2", "nlanes = 2.5", "nlanes =", "[roadway] nlanes: a whole number is needed, not a number"},
      {&flex, "laydes = \"GRAN BASE\"", "laydes = 7", "laydes = 7", "[layer 2] laydes: a text in quotes is needed"},
      {&flex, "moduli = [", "moduli = [\"soft\", ", "moduli =", "[roadbed] moduli[1]: a number is needed"},
      {&flex, "reliab = 95.0", "", "[design]", "[design] reliab: the key is missing"},
      {&flex, "thspec = 0.0", "", "[[layer]]", "[layer 1] thspec: the key is missing"},
      {&flex, "esal0 = 500000.0", "esal0 = 123456789.0", "esal0 =", "[traffic] esal0: 123456792.0 does not fit its 8 columns"},
      {&flex, "reliab = 95.0", "reliab = 95.123456", "reliab =", "[design] reliab: 95.12346 does not fit its 5 columns (they would hold 95.12)"},
      {&flex, "nlanes = 2", "nlanes = 123456", "nlanes =", "[roadway] nlanes: 123456 does not fit its 5 columns"},
      {&flex, "probno = \"EX-F1\"", "probno = \"EX-F1-LONG\"", "probno =", "[problem] probno: \"EX-F1-LONG\" is longer than its 6 columns"},
      {&flex, "pavement = \"flexible\"", "pavement = \"gravel\"", "pavement =", "[problem] pavement: \"gravel\" is not one of"},
      {&flex, "growth = \"compound\"", "growth = \"fast\"", "growth =", "[traffic] growth: \"fast\" is not one of"},
      {&flex, "[costs]", "[rigid]\naj = 3.2\n[costs]", "[rigid]", "[rigid]: is not part of a flexible problem"},
      {&flex, "reliab = 95.0", "reliab = 95.0\npprip = 20.0", "pprip =", "[design] pprip: is not part of a flexible problem"},
      {&flex, "salv = 40.0", "salv = 40.0\nthick = 3.0", "thick =", "[layer 1] thick: unknown key"},
      {&flex, "ppfip = 20.0", "ppfip = 15.0", "[design]", "[overlay]: the table is missing"},
      {&flex, "title = [", "title = [ = ", "title = [ =", ""},  // not TOML at all: the line alone
      {&rigidov, "bcov = 2.0", "", "[overlay]", "[overlay] bcov: the key is missing"},
      {&rigidov, "kind = \"rigid\"", "kind = \"concrete\"", "kind =", "[overlay] kind: \"concrete\" is not one of"},
      {&rigidov, "pprip = 20.0", "pprip = 30.0", "[overlay]",
       "[overlay]: no overlay follows: the initial performance period (pprip = 30.0 years) reaches the analysis "
       "period (period = 30.0 years), so [overlay] is not read"},
      // Unknown keys with the closest known ones; keys in the wrong table.
      {&flex, "reliab = 95.0", "reliab = 95.0\nrelib = 95.0", "relib =", "[design] relib: unknown key (did you mean `reliab`?)"},
      {&flex, "salv = 40.0", "salv = 40.0\nthspc = 3.0", "thspc =", "[layer 1] thspc: unknown key (did you mean `thspec`?)"},
      {&flex, "reliab = 95.0", "reliab = 95.0\nddf = 50.0", "ddf = 50.0", "[design] ddf: belongs to the table [traffic], not [design]"},
      {&flex, "ddf = ", "thspec = 2.0\nddf = ", "thspec = 2.0\nddf", "[traffic] thspec: belongs to the table [[layer]], not [traffic]"},
      {&flex, "[costs]", "[costz]\nx = 1\n[costs]", "[costz]", "costz: unknown key (did you mean `costs`?)"},
      {&flex, "[problem]", "reliab = 95.0\n[problem]", "reliab = 95.0\n[problem]", "reliab: belongs inside the table [design]"},
      // A required key misspelt where it should stand: both named, at the line of the one there.
      {&flex, "reliab = 95.0", "reliability = 95.0", "reliability =",
       "[design] reliab: the key is missing, and `reliability` stands in its place (did you mean `reliab`?)"},
      {&flex, "reliab = 95.0", "reliabilty = 95.0", "reliabilty =",
       "[design] reliab: the key is missing, and `reliabilty` stands in its place (did you mean `reliab`?)"},
      {&flex, "lanew = 12.0", "lane_width = 12.0", "lane_width =",
       "[roadway] lanew: the key is missing, and `lane_width` stands in its place (did you mean `lanew`?)"},
      {&flex, "ddf = 50.0", "directional_distribution = 50.0", "directional_distribution =",
       "[traffic] ddf: the key is missing, and `directional_distribution` stands in its place (did you mean `ddf`?)"},
      {&flex, "thspec = 0.0", "thickness = 0.0", "thickness =",
       "[layer 1] thspec: the key is missing, and `thickness` stands in its place (did you mean `thspec`?)"},
      {&flex, "reliab = 95.0", "rel = 95.0", "[design]",
       "[design] reliab: the key is missing; the table holds `rel`, which no problem reads here"},
      {&flex, "reliab = 95.0", "rel = 95.0\nfoo = 1", "[design]",
       "[design] reliab: the key is missing; the table holds `rel` and `foo`, which no problem reads here"},
      // A key moved out of its table: where it stands is said, not that it is missing.
      {&flex, "reliab = 95.0", "reliab = 95.0\nnlanes = 2", "nlanes =", "[design] nlanes: belongs to the table [roadway], not [design]", "nlanes = 2", ""},
      {&flex, "[problem]", "reliab = 90.0\n[problem]", "reliab = 90.0", "reliab: belongs inside the table [design]", "reliab = 95.0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    std::string text = replaced(*c.base, c.from, c.to);
    if (!c.also_from.empty()) text = replaced(text, c.also_from, c.also_to);
    std::string expected = "BAD.toml:" + std::to_string(line_of(text, c.at)) + ": ";
    if (c.says.rfind("[overlay]: the table", 0) == 0) expected = "BAD.toml: ";  // no table, no line
    try {
      problem_from_toml_text(text, "BAD.toml");
      ADD_FAILURE() << "read without a complaint";
    } catch (const std::runtime_error& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(expected, 0), 0u) << m;
      EXPECT_NE(m.find(c.says), std::string::npos) << m;
    }
  }
}

TEST(TomlProblem, LayersAndSeasonsNotGivenAreBlank) {
  // Two layers and three seasons written: the other layers are blank
  // records, the other seasons zero, exactly as in the fixed columns.
  std::string t = toml_of(engine::Problem::read(slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"), "F.DAT"));
  t = replaced(t, "moduli = [5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0]",
               "moduli = [5000, 4000, 3000]");  // whole numbers are reals too
  t = replaced(t, "vr = 0.0", "vr = -0.0");          // the columns hold no negative zero
  t.erase(t.find("[[layer]]  # layer 3"), t.find("[costs]") - t.find("[[layer]]  # layer 3"));
  const engine::Problem p = problem_from_toml_text(t, "F.toml");
  EXPECT_EQ(p.value("RMOD(3)"), 3000);
  EXPECT_EQ(p.value("RMOD(4)"), 0);
  EXPECT_FALSE(std::signbit(p.value("VR")));
  EXPECT_EQ(p.value("ACOEF(3)"), 0);
  EXPECT_EQ(p.text_of("LAYDES(3)"), std::string(11, ' '));
  const auto recs = p.records();
  ASSERT_EQ(recs.size(), 16u);
  EXPECT_EQ(recs[12], "                   0    0         0    0    0    0");
  const engine::Result r = engine::solve(p);
  EXPECT_EQ(r.status, engine::Status::Ok) << r.message;
  EXPECT_EQ(r.layers.size(), 2u);
}

TEST(TomlProblem, AProblemThatDoesNotReadIsNotConverted) {
  auto recs = split_records(slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
  recs[3].replace(0, 5, "  2O.");
  try {
    toml_of(engine::Problem::read(join_records(recs), "BAD.DAT"));
    ADD_FAILURE() << "converted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("does not read as a problem"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("1236"), std::string::npos) << e.what();
  }
}

TEST(Convert, BothWaysThroughTheProgramOnEveryExample) {
  Scratch s;
  fs::create_directory(s / "back");
  for (const Sample& x : sample_inputs()) {
    SCOPED_TRACE(x.path.string());
    const std::string stem = x.path.stem().string();
    const Tolvan a = tolvan(s.dir(), {"convert", x.path.string(), "-o", stem + ".toml"});
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out + a.err, "");
    const Tolvan b = tolvan(s.dir(), {"convert", stem + ".toml", "-o", "back/" + x.name});
    ASSERT_EQ(b.status, 0) << b.err;
    expect_same_runs(x.name, slurp(x.path), slurp(s / ("back/" + x.name)));
  }
  // The default output is the input with the other extension, never written over.
  spit(s / "d/FLEX.DAT", slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
  EXPECT_EQ(tolvan(s.dir(), {"convert", "d/FLEX.DAT"}).status, 0);
  EXPECT_TRUE(fs::exists(s / "d/FLEX.toml"));
  const Tolvan again = tolvan(s.dir(), {"convert", "d/FLEX.DAT"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
  EXPECT_EQ(tolvan(s.dir(), {"convert", "d/FLEX.DAT", "--force"}).status, 0);
  const Tolvan out = tolvan(s.dir(), {"convert", "d/FLEX.toml", "-o", "-"});
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.out, problem_from_toml_text(slurp(s / "d/FLEX.toml"), "x").text());
}

TEST(Convert, ErrorsExitOneNamingTheFile) {
  Scratch s;
  spit(s / "F.DAT", slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
  spit(s / "BAD.toml", "[problem]\nprobno = \"X\"\npavement = \"flexible\"\nperiod = 20.0\nfoo = 1\n");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"convert", "F.DAT", "-o", "G.DAT"}, "converts to a .toml problem"},
      {{"convert", "F.DAT", "-o", "G.txt"}, "converts to a .toml problem"},
      {{"convert", "BAD.toml", "-o", "B.toml"}, "converts to an input data file"},
      {{"convert", "README.md"}, "give an input data file"},
      {{"convert", "missing.DAT"}, "missing.DAT: cannot be read"},
      {{"convert", "BAD.toml", "-o", "B.DAT"}, "BAD.toml:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const Tolvan t = tolvan(s.dir(), c.args);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find(c.says), std::string::npos) << t.err;
  }
  EXPECT_FALSE(fs::exists(s / "B.DAT"));
}

TEST(New, EveryTemplateRunsAsItStandsAndIsTheExampleOfItsShape) {
  Scratch s;
  const std::pair<const char*, const char*> shapes[] = {{"flexible", "flexible/FLEX.DAT"},
                                                        {"rigid", "rigid/RIGID.DAT"},
                                                        {"flexible-overlay", "flexible-overlay/FLEXOV.DAT"},
                                                        {"rigid-overlay", "rigid-overlay/RIGIDOV.DAT"},
                                                        {"analysis", "analysis/ANALYSIS.DAT"}};
  std::vector<std::string> run = {"run", "-o", "out"};
  for (const auto& [shape, example] : shapes) {
    SCOPED_TRACE(shape);
    const std::string file = std::string(shape) + ".toml";
    const Tolvan t = tolvan(s.dir(), {"new", shape, "-o", file});
    ASSERT_EQ(t.status, 0) << t.err;
    const std::string text = slurp(s / file);
    EXPECT_EQ(text.rfind("# A template problem", 0), 0u);
    EXPECT_NE(text.find("# years: analysis period"), std::string::npos);
    const std::string fixed = slurp(fs::path(TOLVAN_EXAMPLES) / example);
    EXPECT_EQ(problem_from_toml_text(text, file).text(),
              problem_from_toml_text(toml_of(engine::Problem::read(fixed)), "x").text());
    run.push_back(file);
  }
  const Tolvan r = tolvan(s.dir(), run);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const auto& [shape, example] : shapes) {
    const fs::path ex = fs::path(TOLVAN_EXAMPLES) / example;
    const RunResult ref = tolvan1a(ex.filename().string(), slurp(ex));
    EXPECT_TRUE(same_bytes(*ref.file("TOLVAN1P.DAT"), slurp(s / ("out/" + std::string(shape) + "/TOLVAN1P.DAT"))));
  }
  const Tolvan bad = tolvan(s.dir(), {"new", "gravel", "-o", "g.toml"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("gravel"), std::string::npos);
  EXPECT_EQ(tolvan(s.dir(), {"new", "rigid", "-o", "rigid.toml"}).status, 1);  // not written over
  EXPECT_EQ(tolvan(s.dir(), {"new", "rigid", "-o", "rigid.DAT"}).status, 1);
}

// ------------------------------------------------- counts and SI units

std::string example(const char* f) { return slurp(fs::path(TOLVAN_EXAMPLES) / f); }

// A flexible problem written by hand in SI units, and the same problem
// written by hand in the customary units of the fixed columns (each value
// converted on paper and rounded to what its columns hold).
const char* const kFlexSi = R"(units = "SI"
[problem]
probno = "EX-F1"
title = ["FLEXIBLE PAVEMENT, THREE DESIGNED LAYERS, NO OVERLAY", "20-YEAR PERFORMANCE PERIOD EQUAL TO THE ANALYSIS PERIOD"]
pavement = "flexible"
period = 20
[roadway]
nlanes = 2
lanew = 3.6      # m: 11.811 ft
shldw = 3.0      # m: 9.8425 ft
[roadbed]
moduli = [35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35]  # MPa: 5076.32 psi
vr = 0
ps = 0
theta = 0
fhpsi = 0
pf = 0
phi = 0
[design]
reliab = 95
ptdes = 2.5
ppfip = 20
pifip = 4.2
sofip = 0.45
[traffic]
growth = "compound"
growth_rate = 0
%TRAFFIC%
ddf = 50
ldf = 100
[[layer]]
laydes = "ASPH CONC"
thspec = 0
acoef = 0.44
e = 2750         # MPa: 398853.779 psi
dcoef = 1
ucost = 80       # $/m3: 61.164 $/CY
salv = 40
[[layer]]
laydes = "GRAN BASE"
thspec = 0
acoef = 0.14
e = 200          # MPa: 29007.5475 psi
dcoef = 1
ucost = 40
salv = 20
[[layer]]
laydes = "GRAN SUBBAS"
thspec = 150     # mm: 5.9055 in.
acoef = 0.11
e = 100
dcoef = 1
ucost = 20
salv = 10
[costs]
disrat = 5
ocfip = [0, 65, 30, 5, 600]  # $/linear m, years, $/lane-km/year: 19.812, 9.144 $/linear ft, 965.6064 $/lane mile/year
)";
const char* const kFlexCustomary =
    "EX-F1\r\n"
    "FLEXIBLE PAVEMENT, THREE DESIGNED LAYERS, NO OVERLAY\r\n"
    "20-YEAR PERFORMANCE PERIOD EQUAL TO THE ANALYSIS PERIOD\r\n"
    "  20.   5.    211.819.843\r\n"
    " 5076 5076 5076 5076 5076 5076 5076 5076 5076 5076 5076 5076\r\n"
    "\r\n"
    "D\r\n"
    "  95.  2.5   0.   0.   0.   0.   0.   0.\r\n"
    "F\r\n"
    "  20.  4.2   0.  %ESAL0%  50. 100.  .45\r\n"
    "ASPH CONC         0.  .44398853.779  1.061.16  40.\r\n"
    "GRAN BASE         0.  .1429007.5475  1.030.58  20.\r\n"
    "GRAN SUBBAS    5.906  .1114503.7738  1.015.29  10.\r\n"
    "                  0.   0.        0.   0.   0.   0.\r\n"
    "                  0.   0.        0.   0.   0.   0.\r\n"
    "        0.    19.812     9.144        5.  965.6064\r\n";

std::string with(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// TOML problems in customary and SI units, with and without a traffic
// count, converted to fixed columns, run in TOLVAN1A to the same files as
// the same problem written by hand in customary units. The counts: 8000
// vehicles a day, 15 percent trucks, 1.1 ESAL a truck on the flexible
// pavement and 1.6 on the rigid one: 8000 x 0.15 x 1.1 x 365 = 481800 and
// 8000 x 0.15 x 1.6 x 365 = 700800; over 300 days, 396000.
TEST(TomlProblem, CountsAndSiUnitsConvertToTheFilesWrittenByHand) {
  const std::string flex = example("flexible/FLEX.DAT"), rigid = example("rigid/RIGID.DAT");
  const std::string flex_toml = toml_of(engine::Problem::read(flex)), rigid_toml = toml_of(engine::Problem::read(rigid));
  const std::string count = "aadt = 8000\ntruck_percent = 15\ntruck_factor = ";
  const struct {
    const char* name;
    std::string toml, by_hand;
  } cases[] = {
      {"customary", flex_toml, flex},
      {"customary, counts", with(flex_toml, "esal0 = 500000.0", count + "1.1"), with(flex, "500000.", "481800.")},
      {"customary, counts over 300 days", with(flex_toml, "esal0 = 500000.0", count + "1.1\ndays_per_year = 300"),
       with(flex, "500000.", "396000.")},
      {"rigid customary, counts", with(rigid_toml, "esal0 = 500000.0", count + "1.6\ndays_per_year = 365"),
       with(rigid, "500000.", "700800.")},
      {"SI", with(kFlexSi, "%TRAFFIC%", "esal0 = 500000"), with(kFlexCustomary, "%ESAL0%", " 500000.")},
      {"SI, counts", with(kFlexSi, "%TRAFFIC%", count + "1.1"), with(kFlexCustomary, "%ESAL0%", " 481800.")},
      {"SI converted", toml_of(engine::Problem::read(rigid), Units::SI), rigid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::Problem hand = engine::Problem::read(c.by_hand, "HAND.DAT");
    ASSERT_TRUE(hand.ok()) << hand.read_failure()->message;
    engine::Problem converted = engine::Problem::read("");
    try {
      converted = problem_from_toml_text(c.toml, "P.toml");
    } catch (const std::exception& e) {
      FAIL() << e.what();
    }
    expect_same_inputs(hand, converted);
    expect_same_runs("P.DAT", c.by_hand, converted.text());
  }
}

// Every example and fixture, and random problems of every shape, written in
// SI and read back: every input to its columns' resolution, the same bits.
TEST(TomlProblem, EveryProblemRoundTripsThroughSi) {
  for (const Sample& s : sample_inputs()) {
    SCOPED_TRACE(s.path.string());
    const engine::Problem p = engine::Problem::read(slurp(s.path), s.name);
    const std::string si = toml_of(p, Units::SI);
    EXPECT_EQ(si.find("# psi"), std::string::npos);
    const engine::Problem q = problem_from_toml_text(si, "SI.toml");
    expect_same_inputs(p, q);
    EXPECT_EQ(toml_of(q, Units::SI), si);
  }
  for (const auto& [name, text] : random_problems(300, 5)) {
    SCOPED_TRACE(name);
    const engine::Problem p = engine::Problem::read(text, name);
    expect_same_inputs(p, problem_from_toml_text(toml_of(p, Units::SI), "SI.toml"));
  }
  // An SI value that its columns round to a whole number is written as that
  // number, as the problem converted back to TOML writes it: the columns
  // come back the same text.
  std::string t = toml_of(engine::Problem::read(example("flexible/FLEX.DAT")), Units::SI);
  t = with(t, "lanew = 3.658", "lanew = 3.6576000003");
  const engine::Problem q = problem_from_toml_text(t, "SI.toml");
  EXPECT_EQ(q.records()[3].substr(15, 5), "   12");
  EXPECT_EQ(problem_from_toml_text(toml_of(q), "Q.toml").text(), q.text());
}

// The messages of malformed counts and units, by line and key.
TEST(TomlProblem, WhatIsWrongWithACountOrUnitsIsNamed) {
  const std::string flex = toml_of(engine::Problem::read(example("flexible/FLEX.DAT")));
  const std::string count = "aadt = 8000\ntruck_percent = 15\ntruck_factor = 1.1";
  const struct {
    std::string toml, at, says;
  } cases[] = {
      {with(flex, "esal0 = 500000.0", "esal0 = 500000.0\n" + count), "esal0 =",
       "[traffic] esal0: give either esal0 or the traffic count (aadt, truck_percent, truck_factor), not both"},
      {with(flex, "esal0 = 500000.0", "aadt = 8000\ntruck_percent = 15"), "[traffic]",
       "[traffic] truck_factor: the key is missing"},
      {with(flex, "esal0 = 500000.0", "aadt = 8000\ntruck_percent = 120\ntruck_factor = 1.1"), "aadt =",
       "[traffic] aadt: truck_percent = 120 is not from 0 to 100"},
      {with(flex, "esal0 = 500000.0", "aadt = \"many\"\ntruck_percent = 15\ntruck_factor = 1.1"), "aadt =",
       "[traffic] aadt: a number is needed, not a text"},
      {with(flex, "esal0 = 500000.0", "aadt = 1e40\ntruck_percent = 50\ntruck_factor = 2"), "aadt =",
       "[traffic] aadt: the ESAL0 it gives, 3.65e+42, does not fit its 8 columns"},
      {with(flex, "esal0 = 500000.0", "esal0 = 500000.0\ntruck_percent = 15"), "truck_percent =",
       "[traffic] truck_percent: is part of a traffic count, which starts with aadt (given in place of esal0)"},
      {"units = \"metric\"\n" + flex, "units =", "units: is \"SI\" or \"customary\""},
      {"units = \"SI\"\n" + with(flex, "lanew = 12.0", "lanew = 1e300"), "lanew =",
       "[roadway] lanew: 3.28084e+300 ft does not fit its 5 columns"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    try {
      problem_from_toml_text(c.toml, "BAD.toml");
      ADD_FAILURE() << "read without a complaint";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "BAD.toml:" + std::to_string(line_of(c.toml, c.at)) + ": " + c.says);
    }
  }
}

// Through the program: convert --units si writes an SI problem that converts
// back to the same fixed columns; a count's ESAL0 keeps its origin in a
// comment; new --units si writes an SI template that runs as the example.
TEST(Convert, SiUnitsAndCountsThroughTheProgram) {
  Scratch s;
  const std::string flex = example("flexible/FLEX.DAT");
  spit(s / "F.DAT", flex);
  ASSERT_EQ(tolvan(s.dir(), {"convert", "F.DAT", "-o", "F.toml", "--units", "si"}).status, 0);
  EXPECT_NE(slurp(s / "F.toml").find("units = \"SI\""), std::string::npos);
  EXPECT_NE(slurp(s / "F.toml").find("lanew = 3.658  # m: lane width"), std::string::npos);
  ASSERT_EQ(tolvan(s.dir(), {"convert", "F.toml", "-o", "G.DAT"}).status, 0);
  EXPECT_EQ(engine::Problem::read(slurp(s / "G.DAT")).text(), problem_from_toml_text(toml_of(engine::Problem::read(flex)), "x").text());

  spit(s / "C.toml", with(toml_of(engine::Problem::read(flex)), "esal0 = 500000.0",
                          "aadt = 8000\ntruck_percent = 15\ntruck_factor = 1.1"));
  const Tolvan c = tolvan(s.dir(), {"convert", "C.toml", "-o", "CSI.toml", "--units", "si"});
  ASSERT_EQ(c.status, 0) << c.err;
  const std::string csi = slurp(s / "CSI.toml");
  EXPECT_NE(csi.find("# esal0 worked out in C.toml from the traffic count: aadt 8000 x truck_percent 15/100 x "
                     "truck_factor 1.1 x days_per_year 365\nesal0 = 481800.0"),
            std::string::npos)
      << csi;
  const Tolvan check = tolvan(s.dir(), {"check", "C.toml"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("  ESAL0 = 8000 x 15/100 x 1.1 x 365 = 481800.000\n  ESAL0 as its columns hold it: 481800\n"),
            std::string::npos)
      << check.out;

  const Tolvan n = tolvan(s.dir(), {"new", "rigid", "--units", "si", "-o", "R.toml"});
  ASSERT_EQ(n.status, 0) << n.err;
  EXPECT_NE(slurp(s / "R.toml").find("# MPa: PCC elastic modulus"), std::string::npos);
  EXPECT_EQ(problem_from_toml_text(slurp(s / "R.toml"), "R.toml").text(),
            problem_from_toml_text(toml_of(engine::Problem::read(example("rigid/RIGID.DAT"))), "x").text());
}

// Texts holding control characters that TOLVAN1A reads as part of a record
// (a bare LF, a bare CR, a tab, code 1, DEL) convert to TOML escapes and back
// exactly; CR LF and code 26, which end a record and the file, are refused.
TEST(TomlProblem, TextsWithControlCharactersComeBackExactly) {
  auto recs = split_records(example("flexible/FLEX.DAT"));
  recs[1] = "FLEX\nIBLE\rPAVEMENT\t\x01\x7f END";
  recs[10] = "A\nB\rC\tD   " + recs[10].substr(11);
  const std::string odd = join_records(recs);
  const engine::Problem p = engine::Problem::read(odd, "CTL.DAT");
  ASSERT_TRUE(p.ok()) << p.read_failure()->message;
  const std::string t = toml_of(p);
  EXPECT_NE(t.find(R"("FLEX\u000AIBLE\u000DPAVEMENT\u0009\u0001\u007F END")"), std::string::npos) << t;
  const engine::Problem q = problem_from_toml_text(t, "CTL.toml");
  expect_same_inputs(p, q);
  expect_same_runs("CTL.DAT", odd, q.text());
  for (const char* bad : {R"(\r\n)", R"(\u001A)"}) {
    const std::string u = with(t, R"(FLEX\u000AIBLE)", std::string("FLEX") + bad + "IBLE");
    EXPECT_THROW(problem_from_toml_text(u, "CTL.toml"), std::runtime_error) << bad;
  }
}

// Bytes that are not UTF-8 (Latin-1 letters, a lone continuation byte, an
// overlong form) in texts and codes: a TOML string cannot hold them, so
// they are written as { bytes = [...] } and come back exactly.
TEST(TomlProblem, TextsAndCodesThatAreNotUtf8ComeBackExactly) {
  auto recs = split_records(example("flexible-overlay/FLEXOV.DAT"));
  recs[1] = "CHAUSS\xC9" "E SOUPLE \xC3\xA9 \x80 \xC0\x80";  // Latin-1, UTF-8, lone, overlong
  recs[6] = "\xC4";                                           // a design all the same
  recs[10] = "B\xE9TON     " + recs[10].substr(11);
  const std::string odd = join_records(recs);
  const engine::Problem p = engine::Problem::read(odd, "L1.DAT");
  ASSERT_TRUE(p.ok()) << p.read_failure()->message;
  const std::string t = toml_of(p);
  EXPECT_NE(t.find("laydes = { bytes = [66, 233, 84, 79, 78] }"), std::string::npos) << t;
  EXPECT_NE(t.find("analysis_code = { bytes = [196] }"), std::string::npos) << t;
  const engine::Problem q = problem_from_toml_text(t, "L1.toml");
  expect_same_inputs(p, q);
  expect_same_runs("L1.DAT", odd, q.text());
  EXPECT_EQ(toml_of(q), t);
  // Only whole numbers from 0 to 255 are bytes: a real, even one far beyond
  // any whole number, is refused with the rule, never converted.
  for (const char* b : {"300", "-1", "196.0", "3.4028235e38", "\"a\""}) {
    const std::string bad = with(t, "{ bytes = [196] }", std::string("{ bytes = [") + b + "] }");
    try {
      problem_from_toml_text(bad, "L1.toml");
      ADD_FAILURE() << b << " read as a byte";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("whole numbers from 0 to 255"), std::string::npos) << b << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace tolvan::testing
