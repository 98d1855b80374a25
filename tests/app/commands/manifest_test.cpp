// What a result is traced to and what a section of road costs, through the
// built program: the manifest of `tolvan run` (the SHA-256 of the input
// file's bytes, computed here by coreutils' sha256sum, the program's
// version, the units), the section's cost of a TOML problem's [roadway]
// against its product, and the comparison's differences against the totals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/companion_support.h"
#include "app/core/digest.h"
#include "app/core/road_section.h"
#include "app/operations/toml_problem.h"
#include "app/render/page.h"
#include "app/render/review.h"
#include "support/run_program.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

// The SHA-256 of a file as sha256sum prints it.
std::string sha256sum(const fs::path& file) {
  // The quotes keep a path with spaces one word for the shell.
  const std::string command = "sha256sum '" + file.string() + "'";
  FILE* p = ::popen(command.c_str(), "r");
  // An empty digest stands for a command that could not be started. It equals no real digest, so
  // the comparisons of the tests then fail.
  if (!p) return {};
  char b[128] = {};
  // sha256sum prints 64 hex digits, then spaces and the file's name. The digits fit well within
  // the 127 bytes read, and the name may be cut off because only the first 64 characters are
  // returned. A command that prints nothing gives n = 0 and an empty result.
  const std::size_t n = std::fread(b, 1, sizeof b - 1, p);
  ::pclose(p);
  return std::string(b, n).substr(0, 64);
}

// The flexible example as TOML in the given units, with the given lines put first in its [roadway]
// table. The keys must bring their own line feeds, or the last would run into the key that
// follows.
std::string flex_toml(const std::string& roadway_keys, app::Units units = app::Units::Customary) {
  const std::string flex = slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT");
  std::string t = app::toml_of(engine::Problem::read(flex), units);
  // "[roadway]\n" is 10 characters long, so at + 10 is the start of the line below the table's
  // header.
  const std::size_t at = t.find("[roadway]\n");
  return t.insert(at + 10, roadway_keys);
}

// Finds a column by its name, so the tests do not depend on where it stands. A missing name is
// recorded as a failure and gives header.size(), which is no column.
std::size_t column(const std::vector<std::string>& header, const std::string& name) {
  const auto at = std::find(header.begin(), header.end(), name);
  EXPECT_NE(at, header.end()) << name;
  return static_cast<std::size_t>(at - header.begin());
}

TEST(Manifest, TheDigestIsSha256) {
  // FIPS 180-2's examples.
  EXPECT_EQ(app::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(app::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // These are 56 bytes. With the padding's first byte and the 8-byte length they come to 65, one
  // more than a block of 64, so the digest has to carry its state into a second block, while "abc"
  // fits in one.
  EXPECT_EQ(app::sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Manifest, RunNamesEachInputFilesBytesTheProgramAndTheUnits) {
  Scratch s;
  spit(s / "FLEX.DAT", slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
  // LF line ends, read as CR LF: the digest is of the file as it is, not as read.
  std::string lf = slurp(fs::path(TOLVAN_EXAMPLES) / "rigid/RIGID.DAT");
  // Erasing the CR leaves the LF at the same position, so the search goes on from there without
  // skipping anything.
  for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at)) lf.erase(at, 1);
  spit(s / "LF.DAT", lf);
  spit(s / "road.toml", flex_toml("section_length = 2\n"));
  const std::vector<std::string> files = {"FLEX.DAT", "LF.DAT", "road.toml"};
  for (const char* units : {"customary", "si"}) {
    SCOPED_TRACE(units);
    // Each choice of units gets its own output folder. The JSON goes to standard output, which is
    // parsed as a whole below, so nothing else may be printed there.
    std::vector<std::string> args = {"run", "-q", "-o", std::string("out-") + units, "--json", "-", "--units", units};
    args.insert(args.end(), files.begin(), files.end());
    const Tolvan t = tolvan(s.dir(), args);
    ASSERT_EQ(t.status, 0) << t.err;
    const nlohmann::json j = nlohmann::json::parse(t.out);
    const auto rows = read_csv(s / (std::string("out-") + units) / "results.csv");
    // One line of header and one row for each file, hence the i + 1 for rows below against the
    // plain i for the JSON.
    ASSERT_EQ(rows.size(), files.size() + 1);
    const auto& header = rows[0];
    // The run's own columns come after every result column, whose places stay.
    EXPECT_EQ(header.back(), "units");
    // Fourth from the end leaves three columns after it, the last of them the units.
    EXPECT_EQ(header[header.size() - 4], "section cost ($)");
    EXPECT_EQ(header[3], "status");
    for (std::size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i]);
      // Taken from the file on disk. For LF.DAT this differs from the digest of its text with CR
      // LF ends, so a program that hashed what it had converted would fail here.
      const std::string digest = sha256sum(s / files[i]);
      ASSERT_EQ(digest.size(), 64u);
      const nlohmann::json& m = j[i]["manifest"];
      EXPECT_EQ(m["input_sha256"], digest);
      EXPECT_EQ(m["program"], "tolvan");
      EXPECT_EQ(m["version"], TOLVAN_VERSION);
      EXPECT_EQ(m["units"], std::string(units) == "si" ? "SI" : "customary");
      EXPECT_EQ(rows[i + 1][column(header, "input SHA-256")], digest);
      EXPECT_EQ(rows[i + 1][column(header, "program")], std::string("tolvan ") + TOLVAN_VERSION);
      EXPECT_EQ(rows[i + 1][column(header, "units")], std::string(units) == "si" ? "SI" : "customary");
    }
  }
}

TEST(Manifest, AStudyNamesItsInputsOptionsAndSeed) {
  Scratch s;
  spit(s / "FLEX.DAT", slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
  spit(s / "RIGID.DAT", slurp(fs::path(TOLVAN_EXAMPLES) / "rigid/RIGID.DAT"));
  // In these braces a list of pairs that each start with a string becomes a JSON object, and a
  // single string in braces becomes an array. An empty array has to be spelled out, since empty
  // braces would be null.
  const struct {
    std::vector<std::string> args;
    const char* dir;
    nlohmann::json options;
    std::vector<std::string> inputs;
  } cases[] = {
      {{"sweep", "FLEX.DAT", "RIGID.DAT", "--samples", "50", "--seed", "42", "--dist", "RELIAB=normal(90,2)", "-o",
        "mc", "--units", "si"},
       "mc",
       {{"samples", 50}, {"seed", 42}, {"dist", {"RELIAB=normal(90,2)"}}, {"done", 50}},
       {"FLEX.DAT", "RIGID.DAT"}},
      {{"sweep", "FLEX.DAT", "--vary", "RELIAB=80:90:3", "-o", "grid"}, "grid", {{"vary", {"RELIAB=80:90:3"}}},
       {"FLEX.DAT"}},
      {{"optimise", "FLEX.DAT", "--vary", "THSPEC(1)=6:8:3", "--objective", "initial", "-o", "least"},
       "least",
       {{"vary", {"THSPEC(1)=6:8:3"}}, {"objective", "initial"}, {"min", nlohmann::json::array()},
        {"max", nlohmann::json::array()}, {"round", 0.0}, {"candidates", 3}, {"done", 3}},
       {"FLEX.DAT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    std::vector<std::string> args = c.args;
    args.push_back("-q");
    const Tolvan t = tolvan(s.dir(), args);
    ASSERT_EQ(t.status, 0) << t.err;
    const nlohmann::json m = nlohmann::json::parse(slurp(s / c.dir / "manifest.json"));
    EXPECT_EQ(m["program"], "tolvan");
    EXPECT_EQ(m["version"], TOLVAN_VERSION);
    EXPECT_EQ(m["command"], c.args[0]);
    // The objects are compared whole, so an option too many fails like one missing. The optimise
    // case also expects min, max and round, which its command line does not give, and
    // THSPEC(1)=6:8:3 yields 3 values, hence 3 candidates and 3 done.
    EXPECT_EQ(m["options"], c.options);
    ASSERT_EQ(m["inputs"].size(), c.inputs.size());
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
      EXPECT_EQ(m["inputs"][i]["file"], c.inputs[i]);
      EXPECT_EQ(m["inputs"][i]["input_sha256"], sha256sum(s / c.inputs[i]));
    }
    // The names in the manifest are relative to the study's folder, and none may name a file that
    // was not written.
    for (const auto& f : m["files"]) EXPECT_TRUE(fs::exists(s / c.dir / f.get<std::string>())) << f;
  }
  EXPECT_EQ(nlohmann::json::parse(slurp(s / "mc/manifest.json"))["units"], "SI");
}

TEST(Manifest, TheSectionCostsTheTotalOverItsTraveledWay) {
  Scratch s;
  // The expected length is kept in miles whatever the file's units: 4 km over 1.609344 is about
  // 2.4855 miles.
  const struct {
    const char* file;
    std::string toml;
    long double miles;
    int directions;
  } cases[] = {
      {"one.toml", flex_toml("section_length = 1\n"), 1, 1},
      {"two.toml", flex_toml("section_length = 2.5\ndirections = 2\n"), 2.5L, 2},
      {"si.toml", flex_toml("section_length = 4\ndirections = 2\n", app::Units::SI), 4 / 1.609344L, 2},
  };
  // FLEX.DAT comes first and has no section. That shifts the cases by one: cases[i] is j[i + 1] in
  // the JSON and, below the header, rows[i + 2] in the table.
  std::vector<std::string> args = {"run", "-q", "-o", "out", "--json", "-", "FLEX.DAT"};
  spit(s / "FLEX.DAT", slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
  for (const auto& c : cases) {
    spit(s / c.file, c.toml);
    args.push_back(c.file);
  }
  const Tolvan t = tolvan(s.dir(), args);
  ASSERT_EQ(t.status, 0) << t.err;
  const nlohmann::json j = nlohmann::json::parse(t.out);
  const auto rows = read_csv(s / "out/results.csv");
  const std::size_t cost_column = column(rows[0], "section cost ($)");
  // No section given: none in the JSON, an empty cell.
  EXPECT_FALSE(j[0].contains("section_cost"));
  EXPECT_EQ(rows[1][cost_column], "");
  // The expected costs start from a direct solution of the same problem, not from a number the
  // program printed.
  const engine::Result flex = engine::solve(engine::Problem::read(slurp(s / "FLEX.DAT")));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.file);
    const nlohmann::json& r = j[i + 1];
    // Two 12-ft lanes of the example: TNPV x NLANES x LANEW x length (ft) / 9 x directions.
    const long double want = static_cast<long double>(flex.costs.total) * 2 * 12 * c.miles * 5280 / 9 * c.directions;
    // The product is formed in long double and rounded to float once. The comparison is exact, so
    // rounding at each factor inside the program could already fail it.
    EXPECT_EQ(r["section_cost"].get<float>(), static_cast<float>(want));
    // The cell must carry enough digits to read back as the same float.
    EXPECT_EQ(std::stof(rows[i + 2][cost_column]), static_cast<float>(want));
    EXPECT_EQ(r["section"]["directions"], c.directions);
    // The annual cost is worked out from the section's cost after its rounding to float, so the
    // same rounded value goes in here.
    EXPECT_EQ(r["section"]["annual_cost"].get<float>(),
              engine::equivalent_uniform_annual_cost(static_cast<float>(want), 5, 20));
  }
  // One mile of one direction by hand: 2 x 12 ft x 5280 ft / 9 = 14080 SY.
  EXPECT_NEAR(j[1]["section_cost"].get<double>(), 50.15633 * 14080, 0.5);
  // The section keeps the unit of its own file, although this run was not asked for SI.
  EXPECT_EQ(j[3]["section"]["length"], 4);
  EXPECT_EQ(j[3]["section"]["length_unit"], "km");
  // Converted to customary units and back, a TOML problem keeps its section.
  ASSERT_EQ(tolvan(s.dir(), {"convert", "si.toml", "-o", "mi.toml", "--units", "customary"}).status, 0);
  // The way back starts from the converted file, so mi.toml must hold enough digits of 2.4855
  // miles for the length to be exactly 4.0f again below.
  ASSERT_EQ(tolvan(s.dir(), {"convert", "mi.toml", "-o", "km.toml", "--units", "si"}).status, 0);
  const auto mi = app::section_of_toml(slurp(s / "mi.toml")), km = app::section_of_toml(slurp(s / "km.toml"));
  ASSERT_TRUE(mi && km);
  EXPECT_NEAR(mi->length, 4 / 1.609344, 1e-6);
  EXPECT_EQ(mi->units, app::Units::Customary);
  EXPECT_EQ(km->length, 4.0f);
  EXPECT_EQ(km->directions, 2);
}

TEST(Manifest, ASectionThatCannotBeIsRefusedAtItsLine) {
  const struct {
    std::string keys;
    const char* message;
  } cases[] = {
      {"section_length = 0\n", "[roadway] section_length: section_length = 0 is not a length over 0"},
      {"section_length = -2\n", "is not a length over 0"},
      {"section_length = \"two\"\n", "[roadway] section_length: a number is needed, not a text"},
      {"section_length = 1\ndirections = 3\n", "[roadway] directions: directions = 3 is 1"},
      {"section_length = 1\ndirections = 1.5\n", "[roadway] directions: a whole number is needed"},
      {"directions = 2\n", "[roadway] directions: goes with section_length"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    try {
      // The bad keys go into an otherwise good problem, so the refusal and its line belong to
      // them.
      app::problem_from_toml_text(flex_toml(c.keys), "road.toml");
      ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind("road.toml:", 0), 0u) << m;
      EXPECT_NE(m.find(c.message), std::string::npos) << m;
    }
  }
  // The counterpart: the same two keys with values that can be are accepted, so the refusals above
  // are not caused by the keys as such.
  EXPECT_NO_THROW(app::problem_from_toml_text(flex_toml("section_length = 1\ndirections = 2\n"), "road.toml"));
}

TEST(Manifest, TheComparisonSaysByHowMuchEachAlternativeCostsMore) {
  Scratch s;
  spit(s / "flex.toml", flex_toml("section_length = 2\n"));
  const std::string rigid = slurp(fs::path(TOLVAN_EXAMPLES) / "rigid/RIGID.DAT");
  std::string r = app::toml_of(engine::Problem::read(rigid));
  // The same insertion as in flex_toml, made by hand for the rigid example: both alternatives need
  // a section for the difference of their sections to exist.
  spit(s / "rigid.toml", r.insert(r.find("[roadway]\n") + 10, "section_length = 2\n"));
  const Tolvan t = tolvan(s.dir(), {"report", "-q", "flex.toml", "rigid.toml", "-o", "page.html"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string page = slurp(s / "page.html");
  std::vector<app::Alternative> all;
  for (const char* f : {"flex.toml", "rigid.toml"}) {
    // Works out the alternatives in the test from the files the program was given, in the same
    // order, so the page can be checked against these numbers. The section is read separately from
    // the text and set afterwards.
    all.push_back(app::evaluate(f, app::problem_from_toml(s / f)));
    all.back().section = app::section_of_toml(slurp(s / f));
  }
  const auto d = app::cost_differences(all);
  ASSERT_EQ(d.size(), 2u);
  const float f = all[0].result.costs.total, g = all[1].result.costs.total;
  // The checks below take index 0 as the cheapest and d[1] as the dearer one. With the order
  // reversed they would mean nothing, so the test stops here.
  ASSERT_LT(f, g);  // the flexible example is the cheaper
  EXPECT_EQ(d[1].cheapest, 0u);
  // Exact, since both sides subtract the same two floats. The percentage on the next line is
  // relative to the cheaper total, not the dearer.
  EXPECT_EQ(d[1].difference, g - f);
  EXPECT_NEAR(d[1].percent, (static_cast<double>(g) - f) / f * 100, 1e-9);
  // The section's: two miles of one direction of each (both 2 x 12 ft lanes).
  const double area = 2 * 12 * 2 * 5280 / 9.0;
  // The area is 2 x 12 x 10560 / 9 = 28160 SY. It multiplies any rounding of the unit costs as
  // well, hence a tolerance of a whole dollar.
  EXPECT_NEAR(*d[1].section_difference, (static_cast<double>(g) - f) * area, 1.0);
  char diff[32], percent[32];
  // The page must show the sign and this many decimals, so the expected text is built with the
  // same format. The heading is looked for too, as a number alone could stand elsewhere on the
  // page.
  std::snprintf(diff, sizeof diff, "+%.2f", static_cast<double>(g) - f);
  std::snprintf(percent, sizeof percent, "+%.1f %%", (static_cast<double>(g) - f) / f * 100);
  for (const std::string want : {std::string("By how much"), std::string(diff), std::string(percent)})
    EXPECT_NE(page.find(want), std::string::npos) << want;
}

}  // namespace
}  // namespace tolvan::testing
