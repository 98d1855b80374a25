// The inputs a command reads: folders searched into, sorted by the path
// within them, TOLVAN1A's own files left out; inputs of the same file name
// labelled by the folders that tell them apart.
#include <gtest/gtest.h>

#include "app/companion_support.h"
#include "app/files/inputs.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

TEST(Inputs, FoldersAreSearchedIntoInTheOrderOfTheirPaths) {
  Scratch s;
  for (const char* f : {"t/b/FLEX.DAT", "t/a/x/FLEX.DAT", "t/R.toml", "t/a/A.dat", "t/a/x/TOLVAN1P.DAT",
                        "t/out/FLEX/TOLVAN1S.DAT", "t/notes.txt"})
    spit(s / f, "x");
  std::vector<std::string> got;
  for (const fs::path& p : app::expand_inputs({(s / "t").string()})) got.push_back(p.lexically_relative(s.dir()).string());
  EXPECT_EQ(got, (std::vector<std::string>{"t/R.toml", "t/a/A.dat", "t/a/x/FLEX.DAT", "t/b/FLEX.DAT"}));
}

TEST(Inputs, LabelsTellInputsOfTheSameNameApart) {
  const struct {
    std::vector<fs::path> files;
    std::vector<std::string> labels;
  } cases[] = {
      {{"a/FLEX.DAT", "b/RIGID.DAT"}, {"FLEX.DAT", "RIGID.DAT"}},
      {{"a/FLEX.DAT", "b/FLEX.DAT", "RIGID.DAT"}, {"a/FLEX.DAT", "b/FLEX.DAT", "RIGID.DAT"}},
      {{"p/a/x/FLEX.DAT", "p/b/x/FLEX.DAT"}, {"a/x/FLEX.DAT", "b/x/FLEX.DAT"}},
      {{"FLEX.DAT", "old/FLEX.DAT"}, {"FLEX.DAT", "old/FLEX.DAT"}},
      {{"a/./FLEX.DAT", "a/FLEX.DAT"}, {"FLEX.DAT", "FLEX.DAT"}},  // one file twice
      {{"x/a/F.DAT", "y/a/F.DAT", "z/b/F.DAT", "G.DAT"}, {"x/a/F.DAT", "y/a/F.DAT", "b/F.DAT", "G.DAT"}},
      {{"/r/a/F.toml", "/r/b/F.toml", "/r/c/F.toml"}, {"a/F.toml", "b/F.toml", "c/F.toml"}},
      {{"F.DAT", "/F.DAT"}, {"F.DAT", "/F.DAT"}},  // told apart by the root alone
      {{"a/F.DAT", "b/F.DAT", "a/F"}, {"a/F.DAT", "b/F.DAT", "F"}},  // the extension is part of the name
  };
  for (const auto& c : cases) EXPECT_EQ(app::input_labels(c.files), c.labels);
}

}  // namespace
}  // namespace tolvan::testing
