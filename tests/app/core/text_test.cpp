// Text made safe for the format it goes into: bytes of another encoding in
// JSON, SVG and HTML, cells a spreadsheet would run as formulas in CSV, and
// values of megabytes in messages.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "app/companion_support.h"
#include "app/core/visible.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

TEST(SafeText, InvalidUtf8IsReplacedVisiblyAndValidTextKept) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
      {"PERFORM\xC9NCE", "PERFORM" + fffd + "NCE"},  // Latin-1 capital E acute
      {"cut \xE2\x82", "cut " + fffd + fffd},
      {"overlong \xC0\xAF", "overlong " + fffd + fffd},
      {"surrogate \xED\xA0\x80", "surrogate " + fffd + fffd + fffd},
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(app::valid_utf8(c.in), c.out) << c.in;
}

TEST(SafeText, CellsASpreadsheetWouldRunAreMarkedAndNumbersKept) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"}, {"+1+2", "'+1+2"}, {"-2+3", "'-2+3"}, {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"}, {"\rx", "'\rx"}, {"-", "'-"}, {"+-3", "'+-3"},
      {"-1.5", "-1.5"}, {"+3", "+3"}, {"-2.25E-05", "-2.25E-05"}, {"ASPH CONC", "ASPH CONC"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(app::spreadsheet_safe(c.in), c.out) << c.in;
}

TEST(SafeText, LongValuesInMessagesAreCutWithTheirSize) {
  EXPECT_EQ(app::cut_line("short"), "short");
  const std::string cut = app::cut_line(std::string(8 << 20, 'x'));
  EXPECT_EQ(cut, std::string(app::kLongestMessageLine, 'x') + "... (8388608 bytes in all)");
  // Never inside a character.
  EXPECT_EQ(app::cut_line("ab\xC3\xA9", 3), "ab... (4 bytes in all)");

  Scratch s;
  spit(s / "FLEX.DAT", slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
  const Tolvan t = tolvan(s.dir(), {"sweep", "FLEX.DAT", "--vary", "RELIAB=" + std::string(100000, '9'), "-o", "o"});
  EXPECT_EQ(t.status, 1);
  EXPECT_LT(t.err.size(), 2000u) << t.err.substr(0, 300);
  EXPECT_NE(t.err.find("bytes in all)"), std::string::npos) << t.err.substr(0, 600);
}

TEST(SafeText, ALatin1TitleAndAFormulaNameKeepEveryOutputWellFormed) {
  Scratch s;
  std::string text = slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT");
  text.replace(text.find("PERFORMANCE"), 11, "PERFORM\xC9NCE");
  text.replace(text.find("EX-F1"), 5, "=1\xC9;");  // the problem's name
  spit(s / "FLEX.DAT", text);
  const Tolvan t = tolvan(s.dir(), {"run", "FLEX.DAT", "-o", "out", "-q", "--json", "r.json"});
  ASSERT_EQ(t.status, 0) << t.err;
  // The JSON reads, with the replacement character where the byte was.
  const nlohmann::json j = nlohmann::json::parse(slurp(s / "r.json"));
  ASSERT_EQ(j.size(), 1u);
  EXPECT_NE(j.dump().find("=1\xEF\xBF\xBD;"), std::string::npos) << j.dump();
  // The table marks the name as text; TOLVAN1A's own files keep its bytes.
  const auto rows = lines_of(slurp(s / "out/results.csv"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(csv_cells(rows[1])[1], "'=1\xC9;");
  EXPECT_NE(slurp(s / "out/FLEX/TOLVAN1P.DAT").find("PERFORM\xC9NCE"), std::string::npos);
  // The pictures and the page are valid UTF-8.
  ASSERT_EQ(tolvan(s.dir(), {"draw", "FLEX.DAT", "-o", "pics"}).status, 0);
  ASSERT_EQ(tolvan(s.dir(), {"report", "FLEX.DAT", "-o", "page.html", "-q"}).status, 0);
  for (const fs::path& f : {s / "pics/cross-section.svg", s / "pics/costs.svg", s / "page.html"}) {
    SCOPED_TRACE(f.filename().string());
    const std::string bytes = slurp(f);
    EXPECT_EQ(app::valid_utf8(bytes), bytes);
  }
}

}  // namespace
}  // namespace tolvan::testing
