// The example program of the README (examples/engine/first_layer.cpp) against
// TOLVAN1A on the flexible example with the reliability typed into its
// columns.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/run_program.h"

namespace tolvan::testing {
namespace {

struct Printed {
  int status = -1;
  std::string out;
};

Printed run_example(const std::string& input) {
  Printed p;
  const std::string command = std::string(TOLVAN_FIRST_LAYER_EXE) + " '" + input + "'";
  std::FILE* f = ::popen(command.c_str(), "r");
  if (!f) return p;
  char buf[256];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) p.out.append(buf, n);
  const int w = ::pclose(f);
  p.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  return p;
}

// The first layer's record of TOLVAN1A's summary (description A11, then
// the thickness) for the flexible example with RELIAB in columns 1-5 of
// record 8.
std::string summary_layer(const std::string& reliab) {
  std::vector<std::string> recs = split_records(read_fixture(std::string(TOLVAN_EXAMPLES) + "/flexible/FLEX.DAT"));
  EXPECT_EQ(recs.at(7).substr(0, 5), "  95.");
  recs[7].replace(0, 5, reliab);
  const RunResult r = run_program({{"TOLVAN1N.DAT", "FLEX.DAT\r\n"}, {"FLEX.DAT", join_records(recs)}});
  EXPECT_EQ(r.status, 0) << r.console;
  const std::vector<std::string> summary = split_records(r.file("TOLVAN1S.DAT").value_or(""));
  return summary.size() > 2 ? summary[2] : "";
}

TEST(EngineExample, PrintsTheFirstLayerThatTolvan1aDesignsAtReliability99) {
  const Printed p = run_example(std::string(TOLVAN_EXAMPLES) + "/flexible/FLEX.DAT");
  ASSERT_EQ(p.status, 0) << p.out;
  const std::string at99 = summary_layer("  99.");
  ASSERT_EQ(at99.substr(0, 11), "ASPH CONC  ");
  const std::string thickness = at99.substr(at99.find_first_not_of(' ', 11));
  EXPECT_EQ(p.out, "ASPH CONC: " + thickness + " in.\n");
  // The reliability was changed: at 95 percent the layer is thinner.
  EXPECT_NE(summary_layer("  95."), at99);
}

TEST(EngineExample, SaysWhenTheInputCannotBeRead) {
  const Printed p = run_example(std::string(TOLVAN_EXAMPLES) + "/flexible/NO-SUCH.DAT");
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.out, "");
}

}  // namespace
}  // namespace tolvan::testing
