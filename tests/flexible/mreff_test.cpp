// The effective roadbed soil resilient modulus and its trace line.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "equations/design_failure.h"
#include "flexible/flexible.h"
#include "support/reference_problems.h"

namespace tolvan {
namespace {

// A record whose seasons hold the given moduli, in turn, each repeated.
struct Seasons {
  real modulus;
  int count;
};

DesignRecord seasons(std::initializer_list<Seasons> list) {
  DesignRecord d = run_record();
  int i = 0;
  for (const Seasons& s : list)
    for (int n = 0; n < s.count; ++n) d.RMOD(++i) = s.modulus;
  return d;
}

using testing::Trace;

struct MreffCase {
  const char* what;
  std::vector<Seasons> list;
  integer ns;
  double erseff;
  double tolerance;
};

TEST(Mreff, SeasonalModuliGiveTheDamageWeightedModulus) {
  const std::vector<MreffCase> cases = {
      // 0.431 x 2.32 is slightly below 1, so equal seasons come back lower.
      {"twelve equal seasons", {{5000.0f, 12}}, 12, 4996.6, 0.05},
      {"one season is used as it stands", {{5000.0f, 1}}, 1, 5000.0, 0.0},
      {"wet and dry seasons", {{20000.0f, 3}, {2500.0f, 2}, {8000.0f, 7}}, 12, 4916.0, 0.5},
      {"a gap after the first season ends the list", {{20000.0f, 1}, {0.0f, 1}, {5000.0f, 10}}, 1,
       20000.0, 0.0},
      {"a gap later ends the list there", {{5000.0f, 2}, {-1.0f, 1}, {20000.0f, 9}}, 2, 4996.6, 0.05},
      {"all 24 seasons", {{5000.0f, 24}}, 24, 4996.6, 0.05},
  };
  for (const MreffCase& c : cases) {
    SCOPED_TRACE(c.what);
    DesignRecord d = run_record();
    int i = 0;
    for (const Seasons& s : c.list)
      for (int n = 0; n < s.count; ++n) d.RMOD(++i) = s.modulus;
    Trace t;
    MREFF(d, t.io);
    EXPECT_EQ(d.NS, c.ns);
    if (c.tolerance == 0) EXPECT_EQ(d.ERSEFF, static_cast<real>(c.erseff));
    else EXPECT_NEAR(d.ERSEFF, c.erseff, c.tolerance);
  }
}

TEST(Mreff, TwentyFourSeasonsWeighEveryOne) {
  // A soft 24th season lowers the modulus only if it is counted.
  DesignRecord all = seasons({{5000.0f, 23}, {1000.0f, 1}});
  DesignRecord first23 = seasons({{5000.0f, 23}});
  Trace t;
  MREFF(all, t.io);
  MREFF(first23, t.io);
  EXPECT_EQ(all.NS, 24);
  EXPECT_EQ(first23.NS, 23);
  EXPECT_LT(all.ERSEFF, first23.ERSEFF - 500.0f);
}

TEST(Mreff, TraceLineAfterEitherBranch) {
  DesignRecord twelve = seasons({{5000.0f, 12}});
  DesignRecord one = seasons({{5000.0f, 1}});
  DesignRecord none = run_record();  // no season at all: the first modulus, zero, stands
  Trace t;
  MREFF(twelve, t.io);
  MREFF(one, t.io);
  MREFF(none, t.io);
  EXPECT_EQ(t.text(),
            " NS = 12,  ERSEFF =  .49966E+04\r\n"
            " NS =  1,  ERSEFF =  .50000E+04\r\n"
            " NS =  1,  ERSEFF =  .00000E+00\r\n");
  EXPECT_EQ(none.ERSEFF, 0.0f);
}

TEST(Mreff, FirstSeasonWithoutModulusWhileTheSecondHasOne) {
  for (real first : {0.0f, -3000.0f}) {
    SCOPED_TRACE(first);
    DesignRecord d = seasons({{first, 1}, {5000.0f, 11}});
    Trace t;
    try {
      MREFF(d, t.io);
      ADD_FAILURE() << "MREFF returned ERSEFF = " << d.ERSEFF;
    } catch (const StepFailure& f) {
      EXPECT_EQ(f.function, "MREFF");
      EXPECT_EQ(f.design, "MREFF");
      EXPECT_EQ(f.quantity, "RMOD(1)");
      EXPECT_EQ(f.value, first);
      EXPECT_NE(f.inputs.find("RMOD"), std::string::npos);
    }
    EXPECT_EQ(t.text(), "");  // no trace line for a modulus that has no value
  }
}

}  // namespace
}  // namespace tolvan
