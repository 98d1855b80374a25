// The README and the reference pages in docs/ against the tree and the
// program: every file they name exists, every link lands on a heading,
// every option of every command stands in docs/commands.md, the README's
// test command is the one .ci/run runs, and the quick start uses bundled
// files only.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "app/companion_support.h"
#include "app/operations/load.h"
#include "support/run_program.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

fs::path root() { return fs::path(TOLVAN_EXAMPLES).parent_path(); }

// The anchors of a Markdown file's headings, as the usual renderers make them:
// lower case, punctuation dropped, spaces as hyphens.
std::set<std::string> anchors(const std::string& text) {
  std::set<std::string> a;
  for (const std::string& line : lines_of(text)) {
    const std::size_t hashes = line.find_first_not_of('#');
    if (hashes == 0 || hashes == std::string::npos || line[hashes] != ' ') continue;
    std::string id;
    for (char c : line.substr(hashes + 1)) {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') id += static_cast<char>(std::tolower(c));
      else if (c == ' ') id += '-';
    }
    a.insert(id);
  }
  return a;
}

std::vector<fs::path> pages() {
  std::vector<fs::path> p = {root() / "README.md"};
  for (const auto& e : fs::directory_iterator(root() / "docs"))
    if (e.path().extension() == ".md") p.push_back(e.path());
  return p;
}

TEST(Readme, EveryFileItNamesExistsAndEveryLinkLandsOnAHeading) {
  const std::string readme = slurp(root() / "README.md");
  // Paths in the tree the README names in code: `examples/...`, `docs/...`, ...
  const std::regex path(R"((?:^|[\s`(\[])((?:examples|docs|scripts|bench|src|tests|include|python|fuzz|\.ci)/[\w./+-]*))");
  std::size_t named = 0;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), path); it != std::sregex_iterator(); ++it) {
    std::string p = (*it)[1];
    while (!p.empty() && (p.back() == '.' || p.back() == ',' || p.back() == ':' || p.back() == ';')) p.pop_back();
    ++named;
    EXPECT_TRUE(fs::exists(root() / p)) << p;
  }
  EXPECT_GT(named, 20u);
  // Every link of the README and of the pages of docs/: a file that exists,
  // an anchor that a heading of it makes.
  const std::regex link(R"(\]\(([^)\s]*)\))");
  for (const fs::path& page : pages()) {
    SCOPED_TRACE(page.string());
    const std::string text = slurp(page);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
      const std::string target = (*it)[1];
      if (target.rfind("http", 0) == 0) continue;
      const std::size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      const fs::path to = file.empty() ? page : (page.parent_path() / file).lexically_normal();
      ASSERT_TRUE(fs::exists(to)) << target;
      if (hash != std::string::npos && to.extension() == ".md")
        EXPECT_EQ(anchors(slurp(to)).count(target.substr(hash + 1)), 1u) << target;
    }
  }
}

TEST(Readme, EveryOptionOfEveryCommandIsInTheCommandsPage) {
  Scratch s;
  const std::string doc = slurp(root() / "docs/commands.md");
  const Tolvan top = tolvan(s.dir(), {"--help"});
  ASSERT_EQ(top.status, 0);
  std::vector<std::string> commands;
  bool in = false;
  for (const std::string& line : lines_of(top.out)) {
    if (line == "Subcommands:") in = true;
    else if (in && line.size() > 2 && line[0] == ' ') commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  EXPECT_GE(commands.size(), 10u);
  const std::regex option(R"((?:^|[ ,])(--?[A-Za-z][\w-]*))");
  for (const std::string& c : commands) {
    SCOPED_TRACE(c);
    const std::size_t at = doc.find("\n## tolvan " + c + "\n");
    ASSERT_NE(at, std::string::npos) << "no section for tolvan " << c;
    const std::size_t end = doc.find("\n## ", at + 1);
    const std::string section = doc.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const Tolvan h = tolvan(s.dir(), {c, "--help"});
    ASSERT_EQ(h.status, 0) << h.err;
    std::size_t options = 0;
    for (const std::string& line : lines_of(h.out)) {
      if (line.rfind("  -", 0) != 0) continue;  // an option's line of the help
      const std::string names = line.substr(0, line.find("  ", 2));
      for (auto it = std::sregex_iterator(names.begin(), names.end(), option); it != std::sregex_iterator(); ++it) {
        ++options;
        EXPECT_NE(section.find((*it)[1].str()), std::string::npos) << (*it)[1];
      }
    }
    EXPECT_GT(options, 0u);
  }
}

TEST(Readme, ItsTestCommandIsTheOneCiRunsAndTheQuickStartUsesBundledFiles) {
  const std::string readme = slurp(root() / "README.md");
  const std::string ci = slurp(root() / ".ci/run");
  std::string test_command;
  for (const std::string& line : lines_of(readme))
    if (line.find("ctest --test-dir build") != std::string::npos && line.rfind("    scripts/install-deps", 0) == 0)
      test_command = line.substr(4);
  ASSERT_FALSE(test_command.empty());
  EXPECT_NE(ci.find("\n" + test_command + "\n"), std::string::npos) << test_command;
  // The first set-up command builds the companion too, and the quick start's files are bundled.
  EXPECT_NE(readme.find("--target tolvan1a tolvan"), std::string::npos);
  const std::size_t quick = readme.find("\n## Quick start");
  ASSERT_NE(quick, std::string::npos);
  const std::string part = readme.substr(quick, readme.find("\n## ", quick + 1) - quick);
  for (const char* command : {"tolvan new", "tolvan check", "tolvan run", "tolvan report", "--pdf"})
    EXPECT_NE(part.find(command), std::string::npos) << command;
  EXPECT_TRUE(fs::is_directory(root() / "examples/engineer"));
  for (const auto& e : fs::directory_iterator(root() / "examples/engineer")) {
    SCOPED_TRACE(e.path().string());
    const tolvan::app::Loaded l = tolvan::app::load_problem(e.path());
    EXPECT_TRUE(l.count && l.section && l.units == tolvan::app::Units::SI) << "a count, a section, SI";
    EXPECT_EQ(engine::solve(l.problem).status, engine::Status::Ok);
  }
}

}  // namespace
}  // namespace tolvan::testing
