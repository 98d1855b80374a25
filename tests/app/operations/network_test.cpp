// tolvan network: each section is each alternative edited in its values and
// solved; the alternative chosen is the acceptable one of lowest annual
// cost; a bad row fails in its row; GeoJSON features come back whole.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/companion_support.h"
#include "app/core/table.h"
#include "app/operations/network.h"
#include "app/operations/templates.h"
#include "app/operations/toml_problem.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;
using app::Network;
using app::NetworkRequest;
using app::SectionOutcome;

// A template problem as TOML whose ESAL0 comes from a traffic count.
std::string counted_toml(const std::string& shape, double truck_factor, app::Units units = app::Units::Customary) {
  std::string t = app::toml_of(app::template_problem(shape), units);
  // Everything after "esal0 = " up to the line end goes, a trailing comment included, and three
  // traffic keys take its place. The template then no longer gives ESAL0 itself, which matters to
  // the sections below: an aadt column is refused for an alternative that does.
  t = std::regex_replace(t, std::regex("esal0 = [^\n]*"),
                         "aadt = 20000\ntruck_percent = 10\ntruck_factor = " + app::number_text(truck_factor));
  return t;
}

// The text with the line of `key` in its table given the value instead, as
// an engineer edits the file by hand ("reliab = 95").
std::string edited(std::string toml, const std::string& key, const std::string& value) {
  // The key must open its line, so a longer key that merely ends in the same letters is not
  // touched, and the value stops at a # so that the comment after it survives. The line end caught
  // in the first group is put back by $1. The key goes into the pattern unescaped, so one with
  // brackets, such as RMOD(1), would not match itself.
  const std::regex line("(^|\n)" + key + " = [^\n#]*");
  // A key that is not found would leave the text as it was, and the caller would compare an
  // unedited problem without knowing it.
  EXPECT_TRUE(std::regex_search(toml, line)) << key;
  // Only the first match changes; the same key in a later table keeps its value.
  return std::regex_replace(toml, line, "$1" + key + " = " + value, std::regex_constants::format_first_only);
}

// Two alternatives of different kinds as files in one scratch directory, each counting the same
// traffic with its own truck factor. The stems of the file names, flex and rigid, become the names
// of the alternatives in solve_all and so the prefix of their columns, as in "flex: status".
struct Alternatives {
  Scratch s;
  fs::path flex, rigid;
  Alternatives() {
    flex = s / "flex.toml";
    rigid = s / "rigid.toml";
    spit(flex, counted_toml("flexible", 1.1));
    spit(rigid, counted_toml("rigid", 1.6));
  }
};

// The sections' rows as the network gives them, by id.
std::map<std::string, std::map<std::string, std::string>> solve_all(const fs::path& sections,
                                                                     const std::vector<fs::path>& alternatives,
                                                                     app::NetworkSummary* summary = nullptr,
                                                                     std::vector<std::string> ignored = {}) {
  // The request takes only a plain pointer to the sections, so this owner has to live until
  // run_network has returned.
  auto source = app::open_sections(sections);
  NetworkRequest req;
  req.sections = source.get();
  for (const fs::path& a : alternatives) req.alternatives.push_back({a.stem().string(), app::load_problem(a)});
  req.pool.progress = false;
  req.ignored = std::move(ignored);
  const Network n(req);
  std::map<std::string, std::map<std::string, std::string>> rows;
  const app::NetworkSummary s = app::run_network(n, [&](const SectionOutcome& o) {
    const std::vector<std::string> c = n.cells(o);
    auto& row = rows[o.id.empty() ? o.where : o.id];
    // Cells carry no names; each belongs to the column at the same position.
    for (std::size_t i = 0; i < c.size(); ++i) row[n.columns()[i].name] = c[i];
  });
  if (summary) *summary = s;
  return rows;
}

// Each section is worked out a second time without the network: the alternative's TOML is edited
// key by key, read and solved directly. Results are compared as printed text, so the cells must
// also be written as app::number writes them.
TEST(Network, EachSectionIsTheAlternativeEditedByHandInItsColumns) {
  Alternatives alt;
  spit(alt.s / "s.csv",
       "id,aadt,truck_percent,reliab,RMOD(1),section_length\n"
       "A,15000,8,95,,2.5\n"
       "B,30000,12,,4000,1.2\n"
       "C,8000,,90,9000,\n");
  const auto rows = solve_all(alt.s / "s.csv", {alt.flex, alt.rigid});
  ASSERT_EQ(rows.size(), 3u);
  struct Edit {
    std::string id;
    std::vector<std::pair<std::string, std::string>> keys;
  };
  // Only the filled cells of the rows above are listed, since an empty cell leaves the
  // alternative's own value: B has no reliab here and keeps that of the file. RMOD(1) is missing
  // because it is a field's name and not a TOML key; it is set on the problem after reading.
  const std::vector<Edit> edits = {{"A", {{"aadt", "15000"}, {"truck_percent", "8"}, {"reliab", "95"}}},
                                   {"B", {{"aadt", "30000"}, {"truck_percent", "12"}}},
                                   {"C", {{"aadt", "8000"}, {"reliab", "90"}}}};
  for (const Edit& e : edits) {
    for (const fs::path& file : {alt.flex, alt.rigid}) {
      std::string t = slurp(file);
      for (const auto& [k, v] : e.keys) t = edited(t, k, v);
      engine::Problem p = app::problem_from_toml_text(t, file.string());
      if (e.id == "B") p.set("RMOD(1)", 4000);
      if (e.id == "C") p.set("RMOD(1)", 9000);
      const engine::Result r = engine::solve(p);
      ASSERT_EQ(r.status, engine::Status::Ok) << e.id;
      const std::string n = file.stem().string() + ": ";
      const auto& row = rows.at(e.id);
      EXPECT_EQ(row.at(n + "total net present value ($/SY)"), app::number(r.costs.total)) << e.id << " " << n;
      // A result with no layers is taken as a slab; otherwise the layer columns count from 1 while
      // the vector counts from 0.
      if (r.layers.empty()) {
        EXPECT_EQ(row.at(n + "slab thickness (in.)"), app::number(r.slab_thickness)) << e.id;
      } else {
        for (std::size_t k = 0; k < r.layers.size(); ++k)
          EXPECT_EQ(row.at(n + "layer" + std::to_string(k + 1) + " thickness (in.)"),
                    app::number(r.layers[k].thickness))
              << e.id;
      }
      // Worked out again from the total, the problem's own DISRAT and the analysis period, so that
      // the cell is not checked against itself.
      const float annual = engine::equivalent_uniform_annual_cost(r.costs.total, static_cast<float>(p.value("DISRAT")),
                                                                  r.analysis_period);
      EXPECT_EQ(row.at(n + "equivalent uniform annual cost ($/SY)"), app::number(annual));
      if (e.id == "A") {
        // 2.5 miles of two 12 ft lanes: TNPV $/SY x 2 x 12 x 2.5 x 5280 / 9.
        const double cost = static_cast<double>(r.costs.total) * 2 * 12 * 2.5 * 5280 / 9;
        // The area is 2 x 12 x 2.5 x 5280 / 9 = 35200 square yards, so the cost is 35200 times the
        // total. The tolerance admits a figure rounded to the cent, which is off by 0.005 at most.
        EXPECT_NEAR(std::stod(row.at(n + "section cost ($)")), cost, 0.006);
      } else if (e.id == "C") {
        // C has no section_length, so its cost stays empty and is not written as zero.
        EXPECT_EQ(row.at(n + "section cost ($)"), "");
      }
    }
  }
  // The same row through the command's own run of the file edited by hand.
  std::string t = slurp(alt.flex);
  for (const auto& [k, v] : edits[0].keys) t = edited(t, k, v);
  spit(alt.s / "a.toml", t);
  const Tolvan run = tolvan(alt.s.dir(), {"run", "a.toml", "-o", "run", "--table", "run.csv", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto table = read_csv(alt.s / "run.csv");
  // The column is found by its heading, so the order of the table may change. Row 0 holds the
  // headings and row 1 the single problem run.
  std::size_t tnpv = 0;
  for (std::size_t c = 0; c < table[0].size(); ++c)
    if (table[0][c] == "total net present value ($/SY)") tnpv = c;
  EXPECT_EQ(rows.at("A").at("flex: total net present value ($/SY)"), table[1][tnpv]);
}

TEST(Network, TheChosenAlternativeIsTheAcceptableOneOfLowestAnnualCost) {
  Alternatives alt;
  // A: both sound, the flexible cheaper. B: the flexible's upper layers are
  // far too thin (unacceptable), so the rigid is chosen though the
  // flexible costs less. C: a truck share the columns refuse for both.
  spit(alt.s / "s.csv",
       "id,aadt,THSPEC(1),THSPEC(2),truck_percent\n"
       "A,20000,,,\n"
       "B,20000,4,4,\n"
       "C,20000,,,250\n");
  app::NetworkSummary summary;
  const auto rows = solve_all(alt.s / "s.csv", {alt.flex, alt.rigid}, &summary);
  auto annual = [&](const std::string& id, const std::string& n) {
    return std::stod(rows.at(id).at(n + ": equivalent uniform annual cost ($/SY)"));
  };
  EXPECT_LT(annual("A", "flex"), annual("A", "rigid"));
  EXPECT_EQ(rows.at("A").at("chosen"), "flex");
  EXPECT_EQ(rows.at("B").at("flex: status"), "unacceptable");
  // Without this the choice of the rigid could be explained by cost alone; it shows that the
  // status was weighed first.
  EXPECT_LT(annual("B", "flex"), annual("B", "rigid"));
  EXPECT_EQ(rows.at("B").at("chosen"), "rigid");
  EXPECT_EQ(rows.at("B").at("chosen because"), "lowest equivalent uniform annual cost of 1 acceptable");
  EXPECT_EQ(rows.at("C").at("chosen"), "");
  EXPECT_EQ(rows.at("C").at("chosen because"), "no alternative solved");
  EXPECT_EQ(rows.at("C").at("flex: status"), "value does not fit");
  EXPECT_EQ(summary.totals.sections, 3u);
  EXPECT_EQ(summary.totals.failed, 1u);
  // C is counted twice, as failed and as a section with none chosen, so these totals overlap and
  // are not meant to add up to the three sections.
  EXPECT_EQ(summary.totals.none, 1u);
  // Entries follow the order in which the alternatives were given: 0 is flex, 1 is rigid.
  EXPECT_EQ(summary.totals.chosen[0].sections, 1u);
  EXPECT_EQ(summary.totals.chosen[1].sections, 1u);
}

TEST(Network, ABadRowFailsInItsRowAndEveryOtherIsSolved) {
  Alternatives alt;
  struct Bad {
    std::string row;
    std::string message;  // part of the reason
  };
  // Each row breaks in a different way: text for a number, a number beyond the range of a double,
  // a number too wide for its field, four cells under three headings, and an empty id.
  const std::vector<Bad> bad = {
      {"X1,abc,", "aadt: \"abc\" is not a number"},
      {"X2,1e999,", "is not a number"},
      {"X3,20000,1e12", "RELIAB"},                 // does not fit its columns
      {"X4,20000,95,7", "cells where the header names"},
      {",20000,95", "no id"},
  };
  std::string csv = "id,aadt,reliab\nG1,20000,95\n";
  for (const Bad& b : bad) csv += b.row + "\n";
  // A quote that is never closed runs to the end of the file (a quoted cell
  // may hold line ends): the last row fails with it.
  csv += "G2,25000,90\n\"X5,20000\n";
  spit(alt.s / "s.csv", csv);
  app::NetworkSummary summary;
  const auto rows = solve_all(alt.s / "s.csv", {alt.flex}, &summary);
  EXPECT_EQ(rows.at("G1").at("chosen"), "flex");
  EXPECT_EQ(rows.at("G2").at("chosen"), "flex");
  // Five bad rows with G1, G2 and the unclosed X5 make 8 sections; the five and X5 make 6
  // failures.
  EXPECT_EQ(summary.totals.sections, bad.size() + 3);
  EXPECT_EQ(summary.totals.failed, bad.size() + 1);
  EXPECT_EQ(rows.at("line 7").at("chosen because"), "the section has no id");
  for (const auto& [id, row] : rows) {
    if (id == "G1" || id == "G2") continue;
    // The reason may stand in either cell: a row that cannot be read is explained for the section,
    // a value refused by one alternative in that alternative's message. Both are searched
    // together.
    const std::string why = row.at("chosen because") + " " + row.at("flex: message");
    bool named = why.find("a quoted cell is not closed") != std::string::npos;
    for (const Bad& b : bad) named = named || why.find(b.message) != std::string::npos;
    EXPECT_TRUE(named) << id << ": " << why;
    EXPECT_EQ(row.at("chosen"), "");
  }
  // Each names its line of the file.
  EXPECT_EQ(rows.at("X1").at("where"), "line 3");
  EXPECT_EQ(rows.at("X4").at("where"), "line 6");
}

TEST(Network, AColumnThatNamesNoInputOrABadAlternativeStopsBeforeAnythingIsWritten) {
  Alternatives alt;
  spit(alt.s / "s.csv", "id,aadt,county\nA,20000,Dakota\n");
  Tolvan t = tolvan(alt.s.dir(), {"network", "s.csv", "-a", "flex.toml", "-o", "out", "-q"});
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(t.err.find("column county: there is no input named county"), std::string::npos) << t.err;
  EXPECT_NE(t.err.find("--ignore county"), std::string::npos) << t.err;
  // The output directory must not exist even empty, so the columns have to be checked before it is
  // made.
  EXPECT_FALSE(fs::exists(alt.s / "out"));
  // Left as it is when named.
  t = tolvan(alt.s.dir(), {"network", "s.csv", "-a", "flex.toml", "-o", "out", "-q", "--ignore", "county"});
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_TRUE(fs::exists(alt.s / "out/sections.csv"));
  // An alternative that does not read, and a count for one that gives ESAL0.
  spit(alt.s / "broken.toml", "[design]\nreliab = \n");
  // The county column is ignored from here on, so that only the alternative can be what stops the
  // command.
  t = tolvan(alt.s.dir(), {"network", "s.csv", "-a", "broken.toml", "-o", "out2", "-q", "--ignore", "county"});
  EXPECT_EQ(t.status, 1);
  EXPECT_FALSE(fs::exists(alt.s / "out2"));
  // The template is written without counted_toml, so it still has its esal0 line and the aadt
  // column has nothing to act on.
  spit(alt.s / "esal.toml", app::toml_of(app::template_problem("flexible")));
  t = tolvan(alt.s.dir(), {"network", "s.csv", "-a", "esal.toml", "-o", "out3", "-q", "--ignore", "county"});
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(t.err.find("gives ESAL0 itself"), std::string::npos) << t.err;
  EXPECT_FALSE(fs::exists(alt.s / "out3"));
}

TEST(Network, GeoJsonFeaturesComeBackWholeWithTheResultsInTheirProperties) {
  Alternatives alt;
  // Geometry written with odd spacing and digits a parser would not keep.
  const std::vector<std::string> geometry = {
      R"({ "type" : "LineString", "coordinates": [[-93.2650000, 44.9778], [-93.2600,44.98000]] })",
      R"({"type":"MultiLineString","coordinates":[[[10.0e0,50],[10.5,50.25]],[[11,51],[11.25,51.5]]]})",
      R"({"type": "Point", "coordinates": [12.125, 52.0]})"};
  // The document is put together as text because a JSON library would write the geometry in its
  // own spacing and digits, and the test would lose what it checks.
  std::string doc = "{\"type\": \"FeatureCollection\", \"name\": \"roads\", \"features\": [\n";
  for (std::size_t i = 0; i < geometry.size(); ++i) {
    doc += std::string(i ? ",\n" : "") + "{\"type\": \"Feature\", \"geometry\": " + geometry[i] +
           ", \"properties\": {\"id\": \"R" + std::to_string(i) + "\", \"aadt\": " + std::to_string(15000 + 5000 * i) +
           ", \"name\": \"Main St\\u00e9\", \"section_length\": 1.5}}";
  }
  doc += "\n]}\n";
  spit(alt.s / "roads.geojson", doc);
  const Tolvan t = tolvan(alt.s.dir(), {"network", "roads.geojson", "-a", "flex.toml", "-a", "rigid.toml", "-o",
                                        "out", "-q", "--ignore", "name"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string out = slurp(alt.s / "out/sections.geojson");
  const nlohmann::json j = nlohmann::json::parse(out);
  ASSERT_EQ(j["features"].size(), geometry.size());
  for (std::size_t i = 0; i < geometry.size(); ++i) {
    // The search is in the raw output, not the parsed one, where 44.98000 and 44.98 would be
    // equal. The key is expected without the space that followed its colon in the input; only the
    // value has to come back character for character.
    std::string member = "\"geometry\":";
    member += geometry[i];
    EXPECT_NE(out.find(member), std::string::npos) << "geometry " << i << " changed";
    const auto& p = j["features"][i]["properties"];
    EXPECT_EQ(p["id"], "R" + std::to_string(i));
    // The name went in as a JSON escape and is compared after parsing, so either spelling of the
    // letter in the output will do.
    EXPECT_EQ(p["name"], "Main St\u00e9");
    EXPECT_EQ(p["chosen"], "flex");
    // A number and not a string holding one, so that map software can sort and colour by it.
    EXPECT_TRUE(p["flex: total net present value ($/SY)"].is_number());
  }
  // The page draws both maps.
  const std::string page = slurp(alt.s / "out/network.html");
  EXPECT_NE(page.find("Sections by chosen alternative"), std::string::npos);
  EXPECT_NE(page.find("Thickness of the chosen structure"), std::string::npos);
  EXPECT_NE(page.find("<polyline"), std::string::npos);
  EXPECT_NE(page.find("<circle"), std::string::npos);
}

TEST(Network, AnSiAlternativeTakesItsValuesInSiAndGivesTheSameDesign) {
  Scratch s;
  spit(s / "flex.toml", counted_toml("flexible", 1.1));
  spit(s / "metric.toml", counted_toml("flexible", 1.1, app::Units::SI));
  // 5000 psi is 34.473786 MPa; 1.609344 km is a mile.
  spit(s / "us.csv", "id,RMOD(1),section_length\nA,5000,1\n");
  spit(s / "si.csv", "id,RMOD(1),section_length\nA,34.4737865,1.609344\n");
  const auto us = solve_all(s / "us.csv", {s / "flex.toml"});
  // The run is written out here because solve_all has no way to ask for SI output and would name
  // the alternative metric after its file, where the columns compared below begin with flex.
  auto source = app::open_sections(s / "si.csv");
  NetworkRequest req;
  req.sections = source.get();
  req.alternatives.push_back({"flex", app::load_problem(s / "metric.toml")});
  ASSERT_EQ(req.alternatives[0].loaded.units, app::Units::SI);
  req.units = app::Units::SI;
  req.pool.progress = false;
  const Network n(req);
  std::vector<std::string> cells;
  // Each section overwrites the cells of the one before, which is enough for a file of one row.
  app::run_network(n, [&](const SectionOutcome& o) { cells = n.cells(o); });
  std::map<std::string, std::string> si;
  for (std::size_t i = 0; i < cells.size(); ++i) si[n.columns()[i].name] = cells[i];
  // The same structure and cost, shown in SI.
  EXPECT_NEAR(std::stod(si.at("flex: layer1 thickness (mm)")),
              std::stod(us.at("A").at("flex: layer1 thickness (in.)")) * 25.4, 0.01);
  EXPECT_NEAR(std::stod(si.at("flex: section cost ($)")), std::stod(us.at("A").at("flex: section cost ($)")), 0.01);
  // A value with a unit of its own reads in either alternative; a unit the
  // input has not fails its row.
  spit(s / "unit.csv", "id,RMOD(1),section_length\nA,34.4737865 MPa,1\nB,5000 kg,1\n");
  const auto with_unit = solve_all(s / "unit.csv", {s / "flex.toml"});
  // A bare 34.4737865 would be read as psi by this customary alternative; with MPa written after
  // it, it is the 5000 psi of the first file, and the thickness must print the same.
  EXPECT_EQ(with_unit.at("A").at("flex: layer1 thickness (in.)"), us.at("A").at("flex: layer1 thickness (in.)"));
  EXPECT_NE(with_unit.at("B").at("chosen because").find("kg is not a unit of"), std::string::npos);
}

// The same 3000 sections are run with one thread and with six, and the lines must agree in content
// and order. The traffic rises by 10 from row to row, from 5000 to 34990, so no two sections have
// the same input.
TEST(Network, ThreadsStreamTheSectionsInOrderWhateverTheirNumber) {
  Alternatives alt;
  std::string csv = "id,aadt\n";
  for (int i = 0; i < 3000; ++i) csv.append("S").append(std::to_string(i)).append(",").append(std::to_string(5000 + i * 10)).append("\n");
  spit(alt.s / "s.csv", csv);
  // One source serves both runs, so each run has to read it from the start; if the second went on
  // where the first ended, its list would come out empty.
  auto source = app::open_sections(alt.s / "s.csv");
  std::vector<std::string> one, many;
  for (unsigned threads : {1u, 6u}) {
    NetworkRequest req;
    req.sections = source.get();
    req.alternatives.push_back({"flex", app::load_problem(alt.flex)});
    req.pool.progress = false;
    req.pool.threads = threads;
    req.pool.window = 16;
    const Network n(req);
    std::vector<std::string>& out = threads == 1 ? one : many;
    // The lines are appended without a lock, so the outcomes must be handed over one at a time and
    // in file order, whichever thread solved them.
    app::run_network(n, [&](const SectionOutcome& o) { out.push_back(app::csv_line(n.cells(o))); });
  }
  ASSERT_EQ(one.size(), 3000u);
  EXPECT_EQ(one, many);
  EXPECT_EQ(one[1234].rfind("S1234,line 1236,", 0), 0u);
}

}  // namespace
}  // namespace tolvan::testing
