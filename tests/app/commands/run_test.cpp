// tolvan run through the built program: every problem's three files against
// what TOLVAN1A writes for that input, the results table, the exit status,
// the line ends read as CR LF, results TOLVAN1A prints as asterisks, folders
// of one name refused, .toml problems beside fixed-column files.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "app/operations/toml_problem.h"
#include "app/companion_support.h"
#include "support/run_program.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

void expect_same_as_engine(const fs::path& folder, const std::string& name, const std::string& text) {
  const engine::Result r = engine::solve(engine::Problem::read(text, name), {.texts = true});
  EXPECT_TRUE(same_bytes(r.texts->report, slurp(folder / "TOLVAN1P.DAT")));
  EXPECT_TRUE(same_bytes(r.texts->summary, slurp(folder / "TOLVAN1S.DAT")));
  EXPECT_TRUE(same_bytes(r.texts->trace, slurp(folder / "TOLVAN1X.DAT")));
}

std::string replace_first(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("no " + from);
  return text.replace(at, from.size(), to);
}

TEST(Run, EveryExampleAndFixtureGivesTolvan1aFilesAndOneRowEach) {
  Scratch s;
  std::vector<std::string> args = {"run", "-o", "out", "-j", "3"};
  const auto samples = sample_inputs();
  for (const Sample& x : samples) args.push_back(x.path.string());
  const Tolvan t = tolvan(s.dir(), args);
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.out, "");
  EXPECT_NE(t.err.find(std::to_string(samples.size()) + " problems, 0 failed, in "), std::string::npos) << t.err;

  const auto rows = lines_of(slurp(s / "out/results.csv"));
  ASSERT_EQ(rows.size(), samples.size() + 1);
  const auto header = csv_cells(rows[0]);
  EXPECT_EQ(header[0], "input");
  EXPECT_EQ(header[3], "status");
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Sample& x = samples[i];
    SCOPED_TRACE(x.path.string());
    const auto c = csv_cells(rows[i + 1]);
    ASSERT_EQ(c.size(), header.size());
    EXPECT_EQ(c[0], x.path.string());  // in the order given
    // No failure; a problem with findings is a review or unacceptable row
    // (the exit status says only failures without --strict).
    EXPECT_EQ(c[3] == "ok", c[5].empty()) << c[3] << " " << c[5];
    EXPECT_TRUE(c[3] == "ok" || c[3] == "review" || c[3] == "unacceptable") << c[3];
    const std::string text = slurp(x.path);
    const fs::path folder = s / ("out/" + x.path.stem().string());
    expect_same_as_tolvan1a(folder, tolvan1a(x.name, text));
    // The fixtures' expected files, checked by hand when they were made.
    if (fs::exists(x.path.parent_path() / "TOLVAN1P.DAT")) {
      for (const char* f : {"TOLVAN1P.DAT", "TOLVAN1S.DAT", "TOLVAN1X.DAT"})
        EXPECT_TRUE(same_bytes(slurp(x.path.parent_path() / f), slurp(folder / f))) << f;
    }
  }
}

TEST(Run, RandomProblemsOfEveryShapeGiveTolvan1aFiles) {
  Scratch s;
  const auto problems = random_problems(300, 14);
  for (const auto& [name, text] : problems) spit(s / ("in/" + name), text);
  const Tolvan t = tolvan(s.dir(), {"run", "in", "-o", "out", "-j", "4", "--json", "out/results.json"});
  ASSERT_TRUE(t.status == 0 || t.status == 2) << t.err;

  const nlohmann::json j = nlohmann::json::parse(slurp(s / "out/results.json"));
  ASSERT_EQ(j.size(), problems.size());
  const auto rows = lines_of(slurp(s / "out/results.csv"));
  ASSERT_EQ(rows.size(), problems.size() + 1);
  std::set<std::string> shapes;
  std::size_t failed = 0;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const auto& [name, text] = problems[i];
    SCOPED_TRACE(name);
    const fs::path folder = s / ("out/" + fs::path(name).stem().string());
    expect_same_as_engine(folder, name, text);
    if (i % 10 == 0) expect_same_as_tolvan1a(folder, tolvan1a(name, text));
    EXPECT_EQ(j[i]["input"], "in/" + name);
    EXPECT_EQ(csv_cells(rows[i + 1])[3], j[i]["status"]);
    const std::string status = j[i]["status"];
    if (status == "read failure" || status == "design failure") ++failed;
    else shapes.insert(j[i]["shape"].get<std::string>());
  }
  EXPECT_EQ(t.status, failed > 0 ? 2 : 0);
  EXPECT_NE(t.err.find("300 problems, " + std::to_string(failed) + " failed"), std::string::npos) << t.err;
  EXPECT_GE(shapes.size(), 7u);  // every shape among the problems solved
}

TEST(Run, FailuresGiveTolvan1aFilesStatusAndExitTwo) {
  Scratch s;
  const std::string flex = slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT");
  auto recs = split_records(flex);
  // A letter in a number stops the reading; a reliability of 100 has no design.
  auto bad_read = recs;
  bad_read[3].replace(0, 5, "  2O.");
  auto bad_design = recs;
  bad_design[7].replace(0, 5, " 100.");
  spit(s / "in/A.DAT", join_records(bad_read));
  spit(s / "in/B.DAT", join_records(bad_design));
  spit(s / "in/C.DAT", join_records(recs, 12));  // ends before its records do
  const Tolvan t = tolvan(s.dir(), {"run", "in", "-o", "out", "--table", "-"});
  EXPECT_EQ(t.status, 2) << t.err;
  const auto rows = lines_of(t.out);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(csv_cells(rows[1])[3], "read failure");
  EXPECT_NE(csv_cells(rows[1])[4].find("1236"), std::string::npos) << rows[1];
  // A problem that does not read has no shape to show (its codes were never read).
  EXPECT_EQ(csv_cells(rows[1])[2], "");
  EXPECT_EQ(csv_cells(rows[3])[2], "");
  EXPECT_EQ(csv_cells(rows[2])[2], "flexible");
  EXPECT_EQ(csv_cells(rows[2])[3], "design failure");
  EXPECT_EQ(csv_cells(rows[3])[3], "read failure");
  EXPECT_NE(t.err.find("3 problems, 3 failed"), std::string::npos) << t.err;
  EXPECT_FALSE(fs::exists(s / "out/results.csv"));
  for (const char* n : {"A", "B", "C"}) {
    SCOPED_TRACE(n);
    const std::string name = std::string(n) + ".DAT";
    expect_same_as_tolvan1a(s / ("out/" + std::string(n)), tolvan1a(name, slurp(s / ("in/" + name))));
  }
}

// A second run into the folder of a first replaces each file whole: a
// shorter problem leaves no tail of the longer one, and a file is made anew
// (a name linked to the old file keeps the old text).
TEST(Run, ASecondRunIntoTheSameFolderReplacesEachFileWhole) {
  Scratch s;
  const fs::path examples(TOLVAN_EXAMPLES);
  spit(s / "in/P.DAT", slurp(examples / "flexible-overlay/FLEXOV.DAT"));
  Tolvan t = tolvan(s.dir(), {"run", "in/P.DAT", "-o", "out", "-q"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string first_report = slurp(s / "out/P/TOLVAN1P.DAT");
  fs::create_hard_link(s / "out/P/TOLVAN1P.DAT", s / "kept.DAT");

  const std::string shorter = slurp(examples / "analysis/ANALYSIS.DAT");
  spit(s / "in/P.DAT", shorter);
  t = tolvan(s.dir(), {"run", "in/P.DAT", "-o", "out", "-q"});
  ASSERT_EQ(t.status, 0) << t.err;
  expect_same_as_tolvan1a(s / "out/P", tolvan1a("P.DAT", shorter));
  EXPECT_TRUE(same_bytes(first_report, slurp(s / "kept.DAT")));
}

TEST(Run, LfOnlyLinesAreReadAsCrLfAndSaidSo) {
  Scratch s;
  std::string lf = slurp(fs::path(TOLVAN_EXAMPLES) / "rigid-overlay/RIGIDOV.DAT");
  const std::string crlf = lf;
  std::erase(lf, '\r');
  spit(s / "LF.DAT", lf);
  spit(s / "CRLF.DAT", crlf);
  const Tolvan t = tolvan(s.dir(), {"run", "LF.DAT", "CRLF.DAT", "-o", "out"});
  ASSERT_EQ(t.status, 0) << t.err;
  const auto rows = lines_of(slurp(s / "out/results.csv"));
  EXPECT_EQ(csv_cells(rows[1])[4], "LF line ends read as CR LF");
  EXPECT_EQ(csv_cells(rows[2])[4], "");
  expect_same_as_tolvan1a(s / "out/LF", tolvan1a("CRLF.DAT", crlf));
  // Not mixed line ends: one CR LF anywhere and the text is read as it stands.
  spit(s / "MIX.DAT", crlf.substr(0, crlf.find('\n') + 1) + lf.substr(lf.find('\n') + 1));
  const Tolvan m = tolvan(s.dir(), {"run", "MIX.DAT", "-o", "out"});
  EXPECT_EQ(m.status, 2);
}

TEST(Run, ResultsPrintedAsAsterisksAreWholeInTheTableAndNamed) {
  Scratch s;
  engine::Problem p = engine::Problem::read(slurp(fs::path(TOLVAN_FIXTURES) / "e2e/flexible_five_layers/FX05.DAT"));
  p.set("SHLDW", 99999);
  p.set("NLANES", 1);
  p.set("LANEW", 1);
  const engine::Result r = engine::solve(p, {.texts = true});
  ASSERT_NE(r.texts->summary.find("********"), std::string::npos);
  spit(s / "WIDE.DAT", p.text());
  const Tolvan t = tolvan(s.dir(), {"run", "WIDE.DAT", "-o", "out", "--json", "-"});
  ASSERT_EQ(t.status, 0) << t.err;
  const auto table = lines_of(slurp(s / "out/results.csv"));
  const auto header = csv_cells(table[0]);
  const auto row = csv_cells(table[1]);
  EXPECT_NE(row[4].find("printed as asterisks"), std::string::npos) << row[4];
  EXPECT_NE(row[4].find("CCIP"), std::string::npos) << row[4];
  const auto at = std::find(header.begin(), header.end(), "initial construction ($/SY)");
  ASSERT_NE(at, header.end());
  const std::string ccip = row[static_cast<std::size_t>(at - header.begin())];
  EXPECT_EQ(ccip.find('*'), std::string::npos);
  EXPECT_EQ(std::stof(ccip), r.costs.initial_construction);  // the value itself, to the last bit
  const nlohmann::json j = nlohmann::json::parse(t.out);
  EXPECT_EQ(j[0]["costs_per_sy"]["CCIP"].get<float>(), r.costs.initial_construction);
  EXPECT_FALSE(j[0]["printed_as_asterisks"].empty());
}

TEST(Run, UsageAndFileErrorsExitOne) {
  Scratch s;
  const fs::path flex = fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT";
  spit(s / "a/FLEX.DAT", slurp(flex));
  spit(s / "b/FLEX.DAT", slurp(flex));
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"run", "a", "a/./FLEX.DAT"}, "would both write to the folder FLEX/"},
      {{"run", "missing.DAT"}, "missing.DAT: no such file or folder"},
      {{"run"}, "INPUT is required"},
      {{"run", "a", "--table", "-", "--json", "-"}, "cannot both go to standard output"},
      {{"run", "a", "-j", "x"}, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Tolvan t = tolvan(s.dir(), c.args);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find(c.says), std::string::npos) << t.err;
    EXPECT_FALSE(fs::exists(s / "FLEX"));
  }
}

TEST(Run, InputsOfOneNameWriteToTheFoldersThatTellThemApart) {
  // Inputs whose names are distinct keep DIR/<name>/; those of one name go
  // to DIR/<the folders that tell them apart>/<name>/, each with the files
  // TOLVAN1A writes for it; what would still share a folder is refused.
  Scratch s;
  const std::string flex = slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT");
  for (const char* f : {"in/a/FLEX.DAT", "in/b/FLEX.DAT", "in/c/x/FLEX.DAT", "in/RIGID.DAT", "twin/FLEX.DAT",
                        "twin/FLEX.toml"})
    spit(s / f, flex);
  const Tolvan t = tolvan(s.dir(), {"run", "in", "-o", "out", "-j", "2", "-q"});
  ASSERT_EQ(t.status, 0) << t.err;
  for (const char* folder : {"out/a/FLEX", "out/b/FLEX", "out/x/FLEX", "out/RIGID"}) {
    SCOPED_TRACE(folder);
    expect_same_as_tolvan1a(s / folder, tolvan1a(fs::path(folder).filename().string() + ".DAT", flex));
  }
  EXPECT_FALSE(fs::exists(s / "out/FLEX"));
  EXPECT_FALSE(fs::exists(s / "out/c")) << "the shortest path that tells it apart";
  // The table names each input by the path it was given.
  const std::string table = slurp(s / "out/results.csv");
  for (const char* f : {"in/a/FLEX.DAT", "in/b/FLEX.DAT", "in/c/x/FLEX.DAT", "in/RIGID.DAT"})
    EXPECT_NE(table.find(f), std::string::npos) << f;

  const Tolvan twin = tolvan(s.dir(), {"run", "twin", "-o", "twins"});
  EXPECT_EQ(twin.status, 1);
  EXPECT_NE(twin.err.find("would both write to the folder FLEX/"), std::string::npos) << twin.err;
  spit(s / "FLEX.DAT", flex);
  const Tolvan above = tolvan(s.dir() / "in", {"run", "../FLEX.DAT", "a/FLEX.DAT", "-o", "up"});
  EXPECT_EQ(above.status, 1);
  EXPECT_NE(above.err.find("cannot name its folder of results"), std::string::npos) << above.err;
  EXPECT_FALSE(fs::exists(s / "in/up"));
}

TEST(Run, TomlProblemsRunAsTheirFixedColumnsDo) {
  // A folder of .toml problems beside fixed-column files: each .toml gives
  // the files TOLVAN1A writes for the input data file it converts to.
  Scratch s;
  std::vector<std::pair<std::string, std::string>> fixed;  // name, text
  for (const Sample& x : sample_inputs()) {
    const std::string text = slurp(x.path);
    const engine::Problem p = engine::Problem::read(text, x.name);
    spit(s / ("in/" + x.path.stem().string() + ".toml"), app::toml_of(p));
    fixed.emplace_back(x.name, text);
  }
  spit(s / "in/ZFLEX.DAT", slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
  const Tolvan t = tolvan(s.dir(), {"run", "in", "-o", "out", "-j", "3"});
  ASSERT_EQ(t.status, 0) << t.err;
  const auto rows = lines_of(slurp(s / "out/results.csv"));
  ASSERT_EQ(rows.size(), fixed.size() + 2);
  for (const auto& [name, text] : fixed) {
    SCOPED_TRACE(name);
    expect_same_as_tolvan1a(s / ("out/" + fs::path(name).stem().string()), tolvan1a(name, text));
  }
  EXPECT_EQ(csv_cells(rows.back())[0], "in/ZFLEX.DAT");

  // A .toml that holds no problem stops nothing else: its row says why, the
  // message names the file, line and key, and the exit status is 1.
  spit(s / "bad/A.toml", replace_first(slurp(s / "in/FLEX.toml"), "reliab = 95.0", "reliab = \"high\""));
  spit(s / "bad/B.DAT", slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
  const Tolvan b = tolvan(s.dir(), {"run", "bad", "-o", "out2"});
  EXPECT_EQ(b.status, 1);
  EXPECT_NE(b.err.find("bad/A.toml:"), std::string::npos) << b.err;
  EXPECT_NE(b.err.find("[design] reliab: a number is needed"), std::string::npos) << b.err;
  const auto brows = lines_of(slurp(s / "out2/results.csv"));
  ASSERT_EQ(brows.size(), 3u);
  EXPECT_EQ(csv_cells(brows[1])[3], "read failure");
  EXPECT_EQ(csv_cells(brows[2])[3], "ok");
  EXPECT_FALSE(fs::exists(s / "out2/A"));
  EXPECT_TRUE(fs::exists(s / "out2/B/TOLVAN1P.DAT"));
}

TEST(Run, HelpNamesTheOptions) {
  Scratch s;
  const Tolvan t = tolvan(s.dir(), {"run", "--help"});
  EXPECT_EQ(t.status, 0);
  for (const char* o : {"-o", "-j", "--table", "--json", "Exit status"}) EXPECT_NE(t.out.find(o), std::string::npos) << o;
}

}  // namespace
}  // namespace tolvan::testing
