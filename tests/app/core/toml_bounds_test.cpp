// The bounds a TOML text meets before the TOML library parses it: keys and
// table headers of a few dotted parts, arrays and inline tables nested a few
// deep, lines of a few kilobytes; dots, brackets and line ends within
// strings and comments counted as TOML reads them. The crash inputs (a key
// and a table header of 31,000 dotted parts) through check, run and convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/core/toml_bounds.h"
#include "app/operations/toml_problem.h"
#include "app/companion_support.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;
using app::kTomlKeyParts;
using app::kTomlLineBytes;
using app::kTomlNesting;
using app::toml_beyond_bounds;

const fs::path kRegressions = fs::path(TOLVAN_EXAMPLES).parent_path() / "fuzz" / "toml_regressions";

std::string dotted(int parts) {
  std::string k = "a";
  for (int i = 1; i < parts; ++i) k += ".a";
  return k;
}

std::string nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

TEST(TomlBounds, EachBoundHoldsAtItsLimitAndRefusesOneBeyond) {
  const int k = kTomlKeyParts, d = kTomlNesting;
  const std::size_t l = kTomlLineBytes;
  const struct {
    std::string text;
    int line;  // 0: within the bounds
    std::string what;
  } cases[] = {
      {dotted(k) + " = 1\n", 0, ""},
      {dotted(k + 1) + " = 1\n", 1, "a key of more than 8 dotted parts"},
      {"[x]\n" + dotted(k + 1) + " = 1\n", 2, "a key of more than"},
      {"a . b\t.c = 1\n" + dotted(k + 1) + "=1", 2, "a key of more than"},  // blanks about the dots, no line end
      {"[" + dotted(k) + "]\n", 0, ""},
      {"[" + dotted(k + 1) + "]\n", 1, "a table header of more than 8 dotted parts"},
      {"\n\n[[ " + dotted(k + 1) + " ]]\n", 3, "a table header of more than"},
      {"x = { " + dotted(k + 1) + " = 1 }\n", 1, "a key of more than"},
      {"x = { y = 1, " + dotted(k + 1) + " = 1 }\n", 1, "a key of more than"},
      {"x = [ { y = 2 }, { " + dotted(k + 1) + " = 1 } ]\n", 1, "a key of more than"},
      {"x = " + nested(d) + "\n", 0, ""},
      {"x = " + nested(d + 1) + "\n", 1, "arrays and inline tables nested more than 8 deep"},
      {"x = [\n [\n  [\n   [ { a = [ [ { b = [ [ 1 ] ] } ] ] } ]\n  ]\n ]\n]\n", 4, "nested more than"},
      {"x = [[1], [2], [3], [4], [5], [6], [7], [8], [9], [10]]\n", 0, ""},  // wide, not deep
      {std::string(l, '#') + "\n", 0, ""},
      {std::string(l, '#') + "\r\n", 0, ""},  // the line end is no part of the line
      {"a = 1\n" + std::string(l + 1, '#') + "\n", 2, "a line of 4097 bytes: a line holds at most 4096"},
      {"a = 1\n" + std::string(l + 1, '#'), 2, "a line of 4097 bytes"},  // the last line, without a line end
      // The first thing beyond a bound is the one said.
      {"x = " + nested(3000) + "\n", 1, "nested more than"},
      {dotted(31000) + " = 1\n", 1, "a key of more than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 120));
    const std::optional<app::TomlBeyond> b = toml_beyond_bounds(c.text);
    if (c.line == 0) {
      EXPECT_FALSE(b) << b->what;
      continue;
    }
    ASSERT_TRUE(b);
    EXPECT_EQ(b->line, c.line);
    EXPECT_NE(b->what.find(c.what), std::string::npos) << b->what;
  }
}

TEST(TomlBounds, StringsAndCommentsAreSkippedAsTomlReadsThem) {
  const std::string deep_key = dotted(kTomlKeyParts + 1);
  const std::string brackets = std::string(20, '[') + std::string(20, '{');
  const struct {
    std::string text;
    int line;  // of the key beyond the bound after the string; 0: none
  } cases[] = {
      {"title = \"" + deep_key + " " + brackets + "\"\n", 0},
      {"title = '" + deep_key + " " + brackets + "'\n", 0},
      {"\"" + deep_key + "\" = 1\n", 0},  // a quoted key of dots is one part
      {"'" + deep_key + "'.b = 1\n", 0},
      {"a = 1 # " + deep_key + " " + brackets + "\n", 0},
      {"# " + deep_key + " = 1\n", 0},
      {"x = [1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 1979-05-27T07:32:00.999]\n", 0},
      // A key's text within a multi-line string is text; the lines it spans
      // are counted.
      {"s = \"\"\"\n" + deep_key + " = 1\n[" + deep_key + "]\n\"\"\"\n" + deep_key + " = 1\n", 5},
      {"s = '''\n" + deep_key + " = 1\n'''\n" + deep_key + " = 1\n", 4},
      // Quotes and escapes that do not end a string.
      {"s = \"a \\\" " + deep_key + " = [[[[[[[[[[\"\n" + deep_key + " = 1\n", 2},
      {"s = \"\"\"a \"\" b \"\"\"\"\"\n" + deep_key + " = 1\n", 2},  // up to two quotes end the text
      {"s = \"\"\"a \\\n  " + deep_key + " = 1\"\"\"\n" + deep_key + " = 1\n", 3},  // a line-ending backslash
      {"s = 'a \\'\n" + deep_key + " = 1\n", 2},  // no escapes in a literal string
      {"a = [\n  \"x\", # " + deep_key + "\n  ]\n" + deep_key + " = 1\n", 4},
      // A string not closed: the library refuses the text there.
      {"s = \"open\n" + deep_key + " = 1\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<app::TomlBeyond> b = toml_beyond_bounds(c.text);
    if (c.line == 0) {
      EXPECT_FALSE(b) << b->what;
      continue;
    }
    ASSERT_TRUE(b);
    EXPECT_EQ(b->line, c.line) << b->what;
  }
}

// Every problem the companion writes as TOML is well within the bounds, and
// one beyond them is a reading failure naming the file and the line.
TEST(TomlBounds, ProblemsAreWithinAndOneBeyondIsAReadingFailure) {
  const engine::Problem flex = engine::Problem::read(slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"), "FLEX.DAT");
  for (const app::Units u : {app::Units::Customary, app::Units::SI}) EXPECT_FALSE(toml_beyond_bounds(app::toml_of(flex, u)));
  std::string text = app::toml_of(flex);
  text.insert(text.find("[costs]"), dotted(kTomlKeyParts + 1) + " = 1\n");
  try {
    app::problem_from_toml_text(text, "H.toml");
    ADD_FAILURE() << "read";
  } catch (const std::runtime_error& e) {
    const std::string m = e.what();
    EXPECT_EQ(m.rfind("H.toml:", 0), 0u) << m;
    EXPECT_NE(m.find(": a key of more than 8 dotted parts"), std::string::npos) << m;
  }
}

TEST(TomlBounds, TheCrashInputsAreReadFailuresInCheckRunAndConvert) {
  const std::string crashes[] = {"key-of-31000-dotted-parts.toml", "table-header-of-31000-dotted-parts.toml"};
  const std::string says[] = {":1: a key of more than 8 dotted parts", ":1: a table header of more than 8 dotted parts"};
  Scratch s;
  const engine::Problem flex = engine::Problem::read(slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"), "FLEX.DAT");
  for (int i = 0; i < 3; ++i) spit(s / "in" / ("GOOD" + std::to_string(i) + ".toml"), app::toml_of(flex));
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(crashes[c]);
    const std::string bytes = slurp(kRegressions / crashes[c]);
    ASSERT_GT(bytes.size(), 62000u);
    spit(s / crashes[c], bytes);
    spit(s / "in" / crashes[c], bytes);
    const Tolvan check = tolvan(s.dir(), {"check", crashes[c]});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_NE(check.err.find(crashes[c] + says[c]), std::string::npos) << check.err;
    const Tolvan convert = tolvan(s.dir(), {"convert", crashes[c], "-o", "-"});
    EXPECT_EQ(convert.status, 1) << convert.err;
    EXPECT_NE(convert.err.find(crashes[c] + says[c]), std::string::npos) << convert.err;
  }
  // Among good problems: each crash input a row of its own, the others
  // solved and the table written.
  const Tolvan run = tolvan(s.dir(), {"run", "in", "-o", "out", "-q"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string table = slurp(s / "out" / "results.csv");
  for (int c = 0; c < 2; ++c) EXPECT_NE(table.find(says[c].substr(3)), std::string::npos) << table;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(fs::exists(s / "out" / ("GOOD" + std::to_string(i)) / "TOLVAN1P.DAT"));
    EXPECT_NE(table.find("GOOD" + std::to_string(i) + ".toml,"), std::string::npos) << table;
  }
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 6) << table;  // the header and five rows
}

}  // namespace
}  // namespace tolvan::testing
