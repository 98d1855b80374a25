// Whole runs of the real program on small problems of every shape: the
// report (all pages), the summary file, the trace file and the console must
// match the expected files byte for byte, and the run must end normally.
//
// Each case lives in tests/fixtures/e2e/<case>/: the name file, the input
// data file it names, and the expected TOLVAN1P.DAT, TOLVAN1S.DAT,
// TOLVAN1X.DAT and console.txt. The expected lines were laid out from the
// formats and their numbers computed apart from this program.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/run_program.h"

namespace tolvan::testing {
namespace {

struct WholeRun {
  const char* name;   // directory under tests/fixtures/e2e/
  const char* input;  // the input data file the name file names
  const char* shows;  // what the case exercises
};

void PrintTo(const WholeRun& c, std::ostream* os) { *os << c.name; }

const WholeRun kWholeRuns[] = {
    {"analysis_only", "AN01.DAT",
     "analysis code A: two report pages, summary P and C, all costs zero, an empty trace; "
     "records after the analysis code are never read"},
    {"flexible_five_layers", "FX05.DAT",
     "flexible, performance period equal to the analysis period: five layers designed layer "
     "by layer, minimum surface thickness, swelling and frost heave; three pages, P F 5xL C; "
     "a name file whose name is followed by blanks"},
    {"flexible_one_overlay", "FX11.DAT",
     "flexible with one flexible overlay ending exactly with the period: O then B; simple "
     "growth, base and subbase specified (one layer designed on the whole pavement), priced "
     "shoulders"},
    {"flexible_two_overlays", "FX22.DAT",
     "flexible with two flexible overlays: O, O and both overlays' trace lines; seasons in "
     "two rows with a gap after season 8, so a third echo row and eight seasons used"},
    {"flexible_rigid_overlay", "FR31.DAT",
     "flexible with a rigid overlay: O, B; every layer specified so the bottom one is "
     "designed; frost heave; the rigid overlay's flexible-pavement trace lines"},
    {"rigid_no_overlay", "RG41.DAT",
     "rigid, no overlay: P, R of 15 characters, S, C; loss of support corrected, swelling "
     "and frost heave; a name file with text beyond column 40"},
    {"rigid_flexible_overlay", "RF51.DAT",
     "rigid with a flexible overlay reaching beyond the period: O, B; the existing-slab "
     "trace lines of the first overlay; loss of support on every pass"},
    {"rigid_short_flexible_overlay", "RF52.DAT",
     "rigid with a flexible overlay ending before the period: still one overlay, no "
     "second-overlay lines, B in the summary, the overlay priced to the end of the period; "
     "cement-treated subbase at the capped layer coefficient"},
    {"rigid_rigid_overlay", "RR61.DAT",
     "rigid with a rigid overlay: remaining life of slab and overlay, bond coefficient 1.4"},
    {"overlays_without_reliability", "FX71.DAT",
     "overlay code X on two flexible overlays: remaining-life traffic without the "
     "reliability term; the first overlay raised to its minimum thickness"},
    {"fixed_bottom_layer", "FX81.DAT",
     "flexible designed layer by layer with a specified bottom layer and one overlay: the "
     "overlay starts from the structural number the layers as built provide"},
};

class WholeRunTest : public ::testing::TestWithParam<WholeRun> {};

TEST_P(WholeRunTest, WritesTheExpectedFilesAndEndsNormally) {
  const WholeRun& c = GetParam();
  SCOPED_TRACE(c.shows);
  const std::string dir = std::string("e2e/") + c.name + "/";
  const std::string name_file = read_fixture(dir + "TOLVAN1N.DAT");
  const std::string input = read_fixture(dir + c.input);

  const RunResult r = run_program({{"TOLVAN1N.DAT", name_file}, {c.input, input}});

  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(same_bytes(read_fixture(dir + "console.txt"), r.console)) << "console";
  for (const char* out : {"TOLVAN1P.DAT", "TOLVAN1S.DAT", "TOLVAN1X.DAT"}) {
    const auto written = r.file(out);
    ASSERT_TRUE(written.has_value()) << out << " was not written";
    EXPECT_TRUE(same_bytes(read_fixture(dir + out), *written)) << out;
  }
  // The run creates its three files and leaves its inputs as they were.
  EXPECT_EQ(r.files.size(), 5u);
  EXPECT_EQ(r.file("TOLVAN1N.DAT"), name_file);
  EXPECT_EQ(r.file(c.input), input);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WholeRunTest, ::testing::ValuesIn(kWholeRuns),
                         [](const ::testing::TestParamInfo<WholeRun>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tolvan::testing
