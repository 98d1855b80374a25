// The input echo: which rows and lines each section writes, and the columns
// of values that the fixed columns of the input decide.
#include <gtest/gtest.h>

#include <vector>

#include "input/read_problem.h"

namespace tolvan::testing {
namespace {

// Puts text right-justified into columns [col, col + width) of a record,
// padding a short record with blanks first.
void set_field(std::string& line, std::size_t col, std::size_t width, const std::string& text) {
  // The check keeps width - text.size() below from wrapping round, as both are unsigned. ASSERT_LE
  // returns from this helper only, so the calling test goes on with the record unchanged.
  ASSERT_LE(text.size(), width);
  // Columns count from 1 as in the input formats. Column 21 with width 5 needs 25 characters and
  // fills indexes 20 to 24.
  if (line.size() < col - 1 + width) line.resize(col - 1 + width, ' ');
  // The replacement is exactly as wide as the field, so later columns stay in place: ".44" in five
  // columns becomes "  .44".
  line.replace(col - 1, width, std::string(width - text.size(), ' ') + text);
}

// Page starts are looked up in these lines by a leading carriage return, so the tests rely on a
// bare one not ending a line. An empty line of the report comes out as a single blank.
std::vector<std::string> report_lines(const ReadResult& r) { return split_records(r.report); }

const std::string kIndent(8, ' ');

// ------------------------------------------------------------ layer table

// The layer numbers of the rows under the rule of the layer table.
std::vector<int> layer_rows(const ReadResult& r) {
  const auto lines = report_lines(r);
  // The rule ends at column 72 (8 + 4 + 60), the width that every row under it must have.
  const std::string rule = kIndent + "    " + std::string(60, '-');
  std::vector<int> rows;
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != rule) ++i;
  // The first ++i steps over the rule, and the blank line after the table ends the loop. If the
  // rule is not found, i is already past the end and the result is empty, as for a table without
  // rows.
  for (++i; i < lines.size() && lines[i] != " "; ++i) {
    // These checks are EXPECTs because gtest's ASSERT macros return no value and cannot stand in a
    // function that returns one.
    EXPECT_EQ(lines[i].size(), 72u) << lines[i];
    EXPECT_EQ(lines[i].substr(0, 12), std::string(12, ' '));
    rows.push_back(std::stoi(lines[i].substr(12, 2)));
  }
  return rows;
}

// Rows carry the number of the layer, not a running count: coefficients .44, 0., .11 give rows 1
// and 3. A negative coefficient drops its layer just as zero does.
TEST(EchoLayers, ARowForEveryLayerWithAPositiveCoefficient) {
  struct Case { const char* acoef[5]; std::vector<int> rows; };
  const Case cases[] = {
      {{".44", ".14", ".11", "0.", "0."}, {1, 2, 3}},
      {{".44", "0.", ".11", "0.", "0."}, {1, 3}},
      {{".44", ".14", "0.", ".10", "0."}, {1, 2, 4}},
      {{"0.", ".14", ".11", "0.", ".08"}, {2, 3, 5}},
      {{".44", "-.14", ".11", "0.", "0."}, {1, 3}},
      {{".44", ".14", ".11", ".10", ".08"}, {1, 2, 3, 4, 5}},
      {{"0.", "0.", "0.", "0.", "0."}, {}},
  };
  for (const auto& c : cases) {
    auto recs = fixture_records("flexible");
    std::string trace;
    for (int k = 0; k < 5; ++k) {
      // Records 11 to 15 hold layers 1 to 5, with the coefficient in columns 21 to 25. The records
      // are fetched anew for each case, so no change carries over.
      set_field(recs[10 + k], 21, 5, c.acoef[k]);
      trace += std::string(c.acoef[k]) + " ";
    }
    SCOPED_TRACE("ACOEF " + trace);
    const auto r = read_problem(join_records(recs));
    // gtest evaluates the streamed message only when the assertion fails, so failure is
    // dereferenced only when it is set.
    ASSERT_FALSE(r.failure) << r.failure->what();
    EXPECT_EQ(layer_rows(r), c.rows);
  }
}

TEST(EchoLayers, RowColumns) {
  auto recs = fixture_records("flexible");
  // Columns alone separate the values: .05 ends in column 40 and 1234. starts in column 41. The
  // row expected below also shows the rounding: .999 becomes 1.00, 99.5 becomes 100., and
  // 12345678. keeps seven significant digits as 12345680.
  recs[11] = "LONG BASE XZZZZ -1.5 .999 12345678.  .051234. 99.5";  // columns 12-15 skipped
  const auto r = read_problem(join_records(recs));
  ASSERT_FALSE(r.failure) << r.failure->what();
  const auto lines = report_lines(r);
  // No, description, thickness F7.2, coefficient F6.2, modulus F10.0,
  // drainage F7.2, unit cost F8.2, salvage F7.0.
  const std::string row = "             2  LONG BASE X  -1.50  1.00 12345680.    .05 1234.00   100.";
  EXPECT_NE(std::find(lines.begin(), lines.end(), row), lines.end()) << r.report;
}

// ---------------------------------------------------------- modulus rows

struct ModulusRow { int first; std::string moduli; };

// Finds each pair of season and modulus lines and returns the first season number with the text of
// the six moduli. The labels fill columns 1 to 24, and six values of eight columns take the line
// to column 72.
std::vector<ModulusRow> modulus_rows(const ReadResult& r) {
  const auto lines = report_lines(r);
  std::vector<ModulusRow> rows;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind(kIndent + "  Season:       ", 0) != 0) continue;
    EXPECT_EQ(lines[i - 1], " ");
    EXPECT_EQ(lines[i].size(), 72u);
    const int first = std::stoi(lines[i].substr(24, 8));
    std::string seasons;
    // A row must number six seasons in sequence, so a row that starts at 7 must read 7 to 12.
    for (int k = first; k < first + 6; ++k) seasons += std::string(8 - std::to_string(k).size(), ' ') + std::to_string(k);
    EXPECT_EQ(lines[i].substr(24), seasons);
    EXPECT_EQ(lines[i + 1].substr(0, 24), kIndent + "  Modulus (psi):");
    rows.push_back({first, lines[i + 1].substr(24)});
  }
  return rows;
}

// Joins the values into five-column fields. An empty string leaves a blank field, and a list that
// stops early gives a short record. No value may exceed five characters, or the unsigned
// subtraction wraps.
std::string fields5(const std::vector<std::string>& values) {
  std::string s;
  for (const auto& v : values) s += std::string(5 - v.size(), ' ') + v;
  return s;
}

// Only seasons 1, 7, 13 and 19 decide whether their row appears; the other five moduli have no
// say. In the case of the fourth row alone, season 19 holds .4, which is positive and so brings
// the row out although it prints as 0.
TEST(EchoModuli, RowsWrittenWhenTheirFirstModulusIsPositive) {
  const std::string m5000 = "   5000.   5000.   5000.   5000.   5000.   5000.";
  struct Case {
    const char* what;
    std::vector<std::string> rec5, rec6;
    std::vector<ModulusRow> rows;
  };
  const std::vector<std::string> twelve(12, "5000");
  const Case cases[] = {
      {"twelve seasons", twelve, {}, {{1, m5000}, {7, m5000}}},
      {"eight seasons: zeros in seasons 9 to 12",
       {"5000", "5000", "5000", "5000", "5000", "5000", "5000", "5000"}, {},
       {{1, m5000}, {7, "   5000.   5000.      0.      0.      0.      0."}}},
      {"first season zero: the second row alone",
       {"0", "5000", "5000", "5000", "5000", "5000", "7000", "5000"}, {},
       {{7, "   7000.   5000.      0.      0.      0.      0."}}},
      {"first season negative",
       {"-5000", "5000", "5000", "5000", "5000", "5000", "7000"}, {}, {{7, "   7000.      0.      0.      0.      0.      0."}}},
      {"every first modulus zero: no row",
       {"0", "5000", "5000", "5000", "5000", "5000", "0", "5000"}, {"0", "1", "2", "3", "4", "5", "0", "7"}, {}},
      {"the fourth row alone",
       {"0"}, {"0", "0", "0", "0", "0", "0", ".4", "9.6", "", "", "", "25"},
       {{19, "      0.     10.      0.      0.      0.     25."}}},
      {"twenty-four seasons", twelve, twelve, {{1, m5000}, {7, m5000}, {13, m5000}, {19, m5000}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto recs = fixture_records("flexible");
    // Record 5 holds seasons 1 to 12 and record 6 seasons 13 to 24. Seasons missing from a short
    // or empty record read as zero.
    recs[4] = fields5(c.rec5);
    recs[5] = fields5(c.rec6);
    const auto r = read_problem(join_records(recs));
    ASSERT_FALSE(r.failure) << r.failure->what();
    const auto rows = modulus_rows(r);
    // Fatal, because the loop below indexes c.rows by the rows found.
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].first, c.rows[i].first);
      EXPECT_EQ(rows[i].moduli, c.rows[i].moduli);
    }
    if (c.rows.empty()) {
      // Only the heading: the design inputs follow straight after it.
      EXPECT_NE(r.report.find(kIndent + "ROADBED SOIL RESILIENT MODULI\r\n \r\n \r\n" + kIndent + "DESIGN INPUTS"),
                std::string::npos);
    }
  }
}

// ------------------------------------------- values that columns decide

TEST(EchoColumns, InitialYearlyEsalByItsColumns) {
  // Without a decimal point, a blank inside the line counts as a zero digit: "1000000 " reads as
  // 10000000. If the line ends after column 24, the missing column adds no digit and the value
  // stays 1000000. After a point, trailing blanks change nothing. A value too wide for the ten
  // echo columns prints as asterisks.
  struct Case { const char* what; std::string field; bool line_ends; const char* echo; };
  const Case cases[] = {
      {"from column 18, a blank in column 25, the line goes on", "1000000 ", false, " 10000000."},
      {"in columns 19 to 25", " 1000000", false, "  1000000."},
      {"with a point", "1000000.", false, "  1000000."},
      {"with a point and a blank after it", " 1000.  ", false, "     1000."},
      {"from column 18, the line ends after it", "1000000", true, "  1000000."},
      {"too wide for its echo", "   1.E10", false, "**********"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto recs = fixture_records("flexible");
    std::string& line = recs[9];
    // Columns 1 to 17 stay and the field takes columns 18 to 25. Unless the line is to end there,
    // the field must be eight characters long, or the rest of the record would shift.
    line = line.substr(0, 17) + c.field + (c.line_ends ? "" : line.substr(25));
    const auto r = read_problem(join_records(recs));
    ASSERT_FALSE(r.failure) << r.failure->what();
    const std::string echo = kIndent + "    Initial Yearly 18-kip ESAL (both directions)      " + c.echo + "\r\n";
    EXPECT_NE(r.report.find(echo), std::string::npos) << echo;
    if (c.line_ends) {
      // The cut record has nothing after the ESAL field, so DDF reads as zero instead of failing.
      EXPECT_EQ(r.d.DDF, 0.0f);
    }
  }
}

// The count is an integer in columns 11 to 15, under the same rule for blanks: a 2 in column 11
// with four blanks after it reads as 20000, but as 2 when the line ends there. A negative count is
// read and echoed without a failure.
TEST(EchoColumns, LaneCountByItsColumns) {
  struct Case { const char* what; std::string record; integer lanes; const char* echo; };
  const Case cases[] = {
      {"in column 15", "  20.   5.    2  12.  10.", 2, "         2"},
      {"in column 11, blanks after it, the line goes on", "  20.   5.2     12.  10.", 20000, "     20000"},
      {"in column 11, the line ends there", "  20.   5.2", 2, "         2"},
      {"negative", "  20.   5.   -3  12.  10.", -3, "        -3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto recs = fixture_records("analysis");
    recs[3] = c.record;
    const auto r = read_problem(join_records(recs));
    ASSERT_FALSE(r.failure) << r.failure->what();
    EXPECT_EQ(r.d.NLANES, c.lanes);
    const std::string echo = kIndent + "  Number of Traffic Lanes (one direction)             " + c.echo + "\r\n";
    EXPECT_NE(r.report.find(echo), std::string::npos) << echo;
  }
}

// The sign of each probability decides alone, and separately for the two effects: 0.01 switches
// swelling on, -10. leaves it off.
TEST(EchoEnvironment, SwellingAndFrostHeaveConsideredWhenTheirProbabilityIsPositive) {
  struct Case { const char* ps; const char* pf; bool swelling; bool frost; };
  const Case cases[] = {
      {"  0.", "  0.", false, false}, {" 80.", "  0.", true, false},
      {"  0.", " 60.", false, true},  {" 80.", " 60.", true, true},
      {"-10.", "-0.1", false, false}, {"0.01", "  0.", true, false},
  };
  // Both labels are padded to 23 characters, so "(Not Considered)" begins in the same column for
  // either.
  const std::string swell_off = kIndent + "  Roadbed Soil Swelling" + std::string(25, ' ') + "(Not Considered)\r\n";
  const std::string frost_off = kIndent + "  Frost Heave          " + std::string(25, ' ') + "(Not Considered)\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("PS ") + c.ps + " PF " + c.pf);
    auto recs = fixture_records("flexible_overlay");
    set_field(recs[7], 16, 5, c.ps);
    set_field(recs[7], 31, 5, c.pf);
    const auto r = read_problem(join_records(recs));
    ASSERT_FALSE(r.failure) << r.failure->what();
    // The expected text runs on into an input line, since the heading alone would not prove that
    // the values were echoed.
    const std::string swell_on = " \r\n" + kIndent + "  Roadbed Soil Swelling\r\n" + kIndent +
                                 "    Potential Vertical Rise (inches)                        2.00\r\n";
    const std::string frost_on = " \r\n" + kIndent + "  Frost Heave\r\n" + kIndent +
                                 "    Maximum Potential Serviceability Loss                   1.50\r\n";
    // Each effect is checked for both forms, so a report that holds both or neither fails.
    EXPECT_EQ(r.report.find(swell_on) != std::string::npos, c.swelling);
    EXPECT_EQ(r.report.find(" \r\n" + swell_off) != std::string::npos, !c.swelling);
    EXPECT_EQ(r.report.find(frost_on) != std::string::npos, c.frost);
    EXPECT_EQ(r.report.find(" \r\n" + frost_off) != std::string::npos, !c.frost);
    // Page 2 begins right after the frost heave lines.
    const std::size_t page2 = r.report.find('\f');
    ASSERT_NE(page2, std::string::npos);
    const std::string before = r.report.substr(0, page2);
    EXPECT_TRUE(before.ends_with(c.frost ? kIndent + "    Frost Heave Rate (mm/day)                              3.000\r\n"
                                         : frost_off));
  }
}

TEST(EchoPages, AnalysisOnlyEndsAfterTheModuli) {
  auto recs = fixture_records("flexible");
  // An "A" in record 7 ends the reading there: seven records are read, the report stays on page 1,
  // and its last line is a row of moduli.
  recs[6] = "A";
  const auto r = read_problem(join_records(recs));
  ASSERT_FALSE(r.failure);
  EXPECT_EQ(r.records_read, 7);
  EXPECT_EQ(r.d.IPAGE, 1);
  EXPECT_TRUE(r.report.ends_with(kIndent + "  Modulus (psi):   5000.   5000.   5000.   5000.   5000.   5000.\r\n"));
  EXPECT_EQ(r.report.find("DESIGN INPUTS FOR"), std::string::npos);
}

TEST(EchoPages, EveryPageHeaderShowsItsNumberAndTheTitles) {
  const auto r = read_problem(read_fixture("input/rigid_overlay.dat"));
  ASSERT_FALSE(r.failure);
  const auto lines = report_lines(r);
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].size() == 4 && (lines[i][0] == '\r' || lines[i][0] == '\f')) starts.push_back(i);
  // Fatal, because starts is indexed up to 2 below.
  ASSERT_EQ(starts.size(), 3u);
  for (std::size_t p = 0; p < 3; ++p) {
    SCOPED_TRACE(p + 1);
    const std::size_t i = starts[p];
    // A page opens with a carriage return on page 1 and a form feed on later ones, then three NUL
    // characters. They are built by count because a NUL in a literal would end the string early.
    EXPECT_EQ(lines[i], std::string(p == 0 ? "\r" : "\f") + std::string(3, '\0'));
    EXPECT_EQ(lines[i + 7], kIndent + "PROBLEM NO. RO-01 " + std::string(40, ' ') + "Page " + std::to_string(p + 1));
    // Ten blanks and the 42 characters of the title make the 52 compared; whatever follows on the
    // line is left unchecked.
    EXPECT_EQ(lines[i + 8].substr(0, 52), std::string(10, ' ') + "RIGID PAVEMENT WITH A BONDED RIGID OVERLAY");
  }
  // The overlay page begins with two empty lines and its heading.
  EXPECT_EQ(lines[starts[2] + 10], " ");
  EXPECT_EQ(lines[starts[2] + 11], " ");
  EXPECT_EQ(lines[starts[2] + 12], kIndent + "RIGID OVERLAY INPUTS");
}

}  // namespace
}  // namespace tolvan::testing
