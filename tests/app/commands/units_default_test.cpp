// The results follow the units a problem is written in: run, draw and
// optimise of an SI problem write SI unless --units says otherwise; a run of
// problems in both systems says which it chose; optimise of a TOML problem
// writes its winner as the author's own file with the winning values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/companion_support.h"

namespace tolvan::testing {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(UnitsFollowTheProblem, RunAndDrawOfAnSiProblemWriteSiUnlessAsked) {
  Scratch s;
  ASSERT_EQ(tolvan(s.dir(), {"new", "flexible", "--units", "si", "-o", "si.toml"}).status, 0);
  ASSERT_EQ(tolvan(s.dir(), {"new", "flexible", "-o", "us.toml"}).status, 0);
  struct Case {
    std::vector<std::string> args;
    bool si;
    const char* said;  // on standard error, "" for nothing
  };
  const std::vector<Case> cases = {
      {{"run", "si.toml", "-q", "-o", "a"}, true, ""},
      {{"run", "si.toml", "-q", "-o", "b", "--units", "customary"}, false, ""},
      {{"run", "us.toml", "-q", "-o", "c"}, false, ""},
      {{"run", "si.toml", "us.toml", "-q", "-o", "d"}, false, "1 of the 2 problems are written in SI"},
      {{"run", "si.toml", "us.toml", "-q", "-o", "e", "--units", "si"}, true, ""},
  };
  for (const Case& c : cases) {
    const Tolvan t = tolvan(s.dir(), c.args);
    ASSERT_EQ(t.status, 0) << t.err;
    const std::string table = slurp(s / (c.args[c.args.size() - (c.args.back() == "si" || c.args.back() == "customary" ? 3 : 1)] + "/results.csv"));
    EXPECT_EQ(has(table, "layer1 thickness (mm)"), c.si) << c.args.back();
    EXPECT_EQ(has(table, "layer1 thickness (in.)"), !c.si) << c.args.back();
    if (*c.said) EXPECT_TRUE(has(t.err, c.said)) << t.err;
    else EXPECT_FALSE(has(t.err, "written in SI")) << t.err;
  }
  ASSERT_EQ(tolvan(s.dir(), {"draw", "si.toml", "-o", "pictures"}).status, 0);
  EXPECT_TRUE(has(slurp(s / "pictures/cross-section.svg"), " mm"));
  ASSERT_EQ(tolvan(s.dir(), {"draw", "si.toml", "-o", "pictures-us", "--units", "customary"}).status, 0);
  EXPECT_FALSE(has(slurp(s / "pictures-us/cross-section.svg"), " mm"));
}

// A sweep over alternatives of both systems says, as a run does, that its
// tables are in customary units; one of SI alternatives alone says nothing.
TEST(UnitsFollowTheProblem, ASweepOfBothSystemsSaysWhichItChose) {
  Scratch s;
  ASSERT_EQ(tolvan(s.dir(), {"new", "flexible", "--units", "si", "-o", "si.toml"}).status, 0);
  ASSERT_EQ(tolvan(s.dir(), {"new", "flexible", "-o", "us.toml"}).status, 0);
  const Tolvan mixed = tolvan(s.dir(), {"sweep", "-q", "si.toml", "us.toml", "--vary", "RELIAB=90,95", "-o", "m"});
  ASSERT_EQ(mixed.status, 0) << mixed.err;
  EXPECT_TRUE(has(mixed.err, "tolvan sweep: 1 of the 2 problems are written in SI, the others in customary units: "
                             "the tables and charts are in customary units (--units si for SI)"))
      << mixed.err;
  EXPECT_TRUE(has(slurp(s / "m/sweep.csv"), "layer1 thickness (in.)"));
  const Tolvan si = tolvan(s.dir(), {"sweep", "-q", "si.toml", "--vary", "RELIAB=90,95", "-o", "si"});
  ASSERT_EQ(si.status, 0) << si.err;
  EXPECT_FALSE(has(si.err, "written in SI")) << si.err;
  EXPECT_TRUE(has(slurp(s / "si/sweep.csv"), "layer1 thickness (mm)"));
}

TEST(UnitsFollowTheProblem, OptimiseOfATomlProblemWritesItsWinnerAsTheAuthorsFile) {
  Scratch s;
  ASSERT_EQ(tolvan(s.dir(), {"new", "flexible", "--units", "si", "-o", "si.toml"}).status, 0);
  std::string mine = slurp(s / "si.toml");
  mine += "# checked by the district office\n";
  spit(s / "si.toml", mine);
  const Tolvan t = tolvan(s.dir(), {"optimise", "si.toml", "--vary", "RELIAB=90,95,99", "-o", "opt", "-q"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string best = slurp(s / "opt/best.toml");
  // The author's file with the winning value: units, comments and all.
  EXPECT_TRUE(has(best, "units = \"SI\""));
  EXPECT_TRUE(has(best, "# checked by the district office"));
  const std::vector<std::string> a = lines_of(mine), b = lines_of(best);
  ASSERT_EQ(a.size(), b.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  EXPECT_LE(differ, 1u);
  // It runs to the design best.DAT holds.
  ASSERT_EQ(tolvan(s.dir(), {"run", "opt/best.toml", "-q", "-o", "t", "--units", "customary"}).status, 0);
  ASSERT_EQ(tolvan(s.dir(), {"run", "opt/best.DAT", "-q", "-o", "d", "--units", "customary"}).status, 0);
  const auto toml = read_csv(s / "t/results.csv"), dat = read_csv(s / "d/results.csv");
  ASSERT_EQ(toml.size(), 2u);
  ASSERT_EQ(dat.size(), 2u);
  for (std::size_t c = 0; c + 4 < toml[0].size(); ++c)
    if (toml[0][c] != "input") EXPECT_EQ(toml[1][c], dat[1][c]) << toml[0][c];
}

}  // namespace
}  // namespace tolvan::testing

namespace tolvan::testing {
namespace {

// --vary and --dist of an SI problem are in SI: the same design as the
// customary twin given the same values in its own units.
TEST(UnitsFollowTheProblem, VaryAndDistOfAnSiProblemAreInSi) {
  Scratch s;
  ASSERT_EQ(tolvan(s.dir(), {"new", "flexible", "--units", "si", "-o", "si.toml"}).status, 0);
  ASSERT_EQ(tolvan(s.dir(), {"new", "flexible", "-o", "us.toml"}).status, 0);
  // 3.3528 m is 11 ft; 152.4 mm is 6 in.
  Tolvan a = tolvan(s.dir(), {"sweep", "si.toml", "--vary", "lanew=3.3528,3.6576", "-o", "si", "-q", "--units", "customary"});
  Tolvan b = tolvan(s.dir(), {"sweep", "us.toml", "--vary", "lanew=11,12", "-o", "us", "-q"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  const auto x = read_csv(s / "si/sweep.csv"), y = read_csv(s / "us/sweep.csv");
  ASSERT_EQ(x.size(), 3u);
  ASSERT_EQ(x[0], y[0]);
  for (std::size_t r = 1; r < 3; ++r)
    for (std::size_t c = 0; c < x[0].size(); ++c)
      if (x[0][c] != "input" && x[0][c] != "message") EXPECT_EQ(x[r][c], y[r][c]) << x[0][c];
  a = tolvan(s.dir(), {"optimise", "si.toml", "--vary", "THSPEC(1)=177.8,203.2", "-o", "osi", "-q", "--units", "customary"});
  b = tolvan(s.dir(), {"optimise", "us.toml", "--vary", "THSPEC(1)=7,8", "-o", "ous", "-q"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  std::vector<std::string> si = read_csv(s / "osi/candidates.csv")[1], us = read_csv(s / "ous/candidates.csv")[1];
  si[3] = us[3] = "";  // the input's name
  EXPECT_EQ(si, us);
  // A normal draw of the lane width in metres against the same in feet.
  a = tolvan(s.dir(), {"sweep", "si.toml", "--dist", "lanew=normal(3.6576,0.03048)", "--samples", "20", "-o", "msi",
                       "-q", "--units", "customary"});
  b = tolvan(s.dir(), {"sweep", "us.toml", "--dist", "lanew=normal(12,0.1)", "--samples", "20", "-o", "mus", "-q"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  const auto p = read_csv(s / "msi/samples.csv"), q = read_csv(s / "mus/samples.csv");
  ASSERT_EQ(p.size(), q.size());
  for (std::size_t r = 1; r < p.size(); ++r) EXPECT_EQ(p[r][1], q[r][1]) << "sample " << r;
}

}  // namespace
}  // namespace tolvan::testing
