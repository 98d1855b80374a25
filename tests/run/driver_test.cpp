// DRIVER: which designs run, in which order, for every case of codes and
// periods; the input reader reads exactly the records those designs need.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/driver.h"
#include "run/memory_run.h"

namespace tolvan {
namespace {

// Feeds DRIVER whole problems held in memory and checks which designs ran, in what order, and how
// many report pages came out. The record builders are joined in reading order: head, an initial
// pavement, an overlay, then a junk record that must stay unread. drive runs the joined text and
// reduces the trace, report and summary to an Outcome. One test compares Outcomes with a table of
// cases, the other looks at the summary record that tells whether a second overlay was designed.
std::string lines(std::initializer_list<std::string> ls) {
  std::string s;
  for (const auto& l : ls) s += l + "\r\n";
  return s;
}

// Records 1 to 8 with the analysis period `period` (5 columns).
std::string head(const std::string& period, const std::string& code1 = "D") {
  // The period opens record 4 and the fields behind it are placed by column, so a value of another
  // width than five would shift them. The code stands alone in record 7.
  return lines({"DRV-1", "DRIVER CASE", "",
                period + "   5.    2  12.  10.",
                " 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000 5000", "", code1,
                "  95.  2.5   0.   0.   0.   0.   0.   0."});
}

// Two records of zeros follow the three named materials, so five layer records are present
// whatever the number of real layers. As in head, ppfip must be five characters wide.
std::string flexible(const std::string& ppfip, const std::string& code2 = "F") {
  return lines({code2, ppfip + "  4.2   0.   500000.  50. 100.  .45",
                "ASPH CONC         0.  .44   400000.  1.0  60.  40.",
                "GRAN BASE         0.  .14    30000.  1.0  30.  20.",
                "GRAN SUBBAS       0.  .11    15000.  1.0  15.  10.",
                "                  0.   0.        0.   0.   0.   0.",
                "                  0.   0.        0.   0.   0.   0.",
                "        0.       20.       10.        5.     1000."});
}

std::string rigid(const std::string& pprip) {
  return lines({"R", pprip + "  4.5   0.   500000.  50. 100.  .35",
                "GRANULAR     6.    30000.       15.  10.",
                "JPCP        4000000. 650.       90.  30.", "  3.2  1.0   0.",
                "        0.       20.       10.        5.      800."});
}

// The case with two overlays uses these three records once and puts the junk record right behind
// them, so FLXOV2 has to run without records of its own.
std::string flexible_overlay(const std::string& ppfov1, const std::string& code3 = "F") {
  return lines({code3, ppfov1 + "  4.2  .45ASPH CONC   .44  1.5",
                "       60.       30.        0.        5.        3.     1000."});
}

std::string rigid_overlay() {
  return lines({"R", "       4.5  .35BONDED       2.  4000000. 650.  3.2   2.  1.0   0.",
                "       90.       30.        0.        5.        3.      800."});
}

// A record the problem does not need: reading it would fail.
const std::string kJunk = lines({"THIS RECORD IS NEVER READ ,,,x"});

struct Outcome {
  std::vector<std::string> designs;  // in the order their trace lines appear
  int pages = 0;
  std::string summary;
};

Outcome drive(const std::string& input) {
  MemoryRun run(input, "DRV.DAT");
  DesignRecord d = run_record();
  DRIVER(d, run.io);
  Outcome o;
  // The first trace line that each design alone writes.
  const struct { const char* design; const char* line; } marks[] = {
      {"FLXDES", "\r\n NLAY ="}, {"RIGDES", "\r\n DIN = "}, {"FLXOV1", "\r\n PPFOV1 ="},
      {"FLXOV2", "\r\n ENLSO2 ="}, {"RIGOV", "\r\n BCOV ="}};
  // Each mark begins with a line break; the one added in front lets a mark match on the very first
  // trace line too.
  const std::string t = "\r\n" + run.trace();
  std::vector<std::pair<std::size_t, std::string>> found;
  for (const auto& m : marks)
    if (const auto at = t.find(m.line); at != std::string::npos) found.emplace_back(at, m.design);
  // Pairs compare by position first, which replaces the fixed order of the marks by the order of
  // running. With FLXOV1 found at 40 and FLXDES at 900 the list would be FLXOV1, FLXDES and fail
  // against the table.
  std::sort(found.begin(), found.end());
  for (const auto& f : found) o.designs.push_back(f.second);
  const std::string& r = run.report();
  // Pages are counted by their heading text, so the count holds as long as a page shows it exactly
  // once.
  for (std::size_t at = r.find("PROBLEM NO."); at != std::string::npos; at = r.find("PROBLEM NO.", at + 1))
    ++o.pages;
  o.summary = run.summary();
  return o;
}

struct Case {
  const char* what;
  std::string input;
  // Compared element by element, so order counts; an empty list means that none of the marked
  // designs may run.
  std::vector<std::string> designs;
  int pages;
};

// The periods lie around the point where they add up to the analysis period. With 20 and an
// initial 10, an overlay of 10 reaches the end, while one of 6 stops at 16 and brings in FLXOV2.
// After a rigid pavement 20 + 5 = 25 falls short of 30, yet no second overlay follows. Two pages
// come without a design, one more with the initial pavement and one more with overlays, which two
// flexible overlays share.
TEST(Driver, DesignsRunByCase) {
  const Case cases[] = {
      {"analysis only", head("  20.", "A") + kJunk, {}, 2},
      {"flexible, initial period equal to the analysis period", head("  20.") + flexible("  20.") + kJunk,
       {"FLXDES"}, 3},
      {"flexible, initial period beyond the analysis period", head("  20.") + flexible("  25.") + kJunk,
       {"FLXDES"}, 3},
      {"flexible with a rigid overlay", head("  20.") + flexible("  10.") + rigid_overlay() + kJunk,
       {"FLXDES", "RIGOV"}, 4},
      {"flexible, first overlay reaching the end", head("  20.") + flexible("  10.") + flexible_overlay("  10.") + kJunk,
       {"FLXDES", "FLXOV1"}, 4},
      {"flexible, first overlay beyond the end", head("  20.") + flexible("  10.") + flexible_overlay("  12.") + kJunk,
       {"FLXDES", "FLXOV1"}, 4},
      {"flexible, two overlays", head("  20.") + flexible("  10.") + flexible_overlay("   6.") + kJunk,
       {"FLXDES", "FLXOV1", "FLXOV2"}, 4},
      {"rigid, initial period equal to the analysis period", head("  20.") + rigid("  20.") + kJunk,
       {"RIGDES"}, 3},
      {"rigid with a rigid overlay", head("  30.") + rigid("  20.") + rigid_overlay() + kJunk,
       {"RIGDES", "RIGOV"}, 4},
      {"rigid, flexible overlay reaching the end", head("  30.") + rigid("  20.") + flexible_overlay("  10.") + kJunk,
       {"RIGDES", "FLXOV1"}, 4},
      {"rigid, flexible overlay short of the end: never a second one",
       head("  30.") + rigid("  20.") + flexible_overlay("   5.") + kJunk, {"RIGDES", "FLXOV1"}, 4},
      {"lower-case r as the initial pavement code is flexible",
       head("  20.") + flexible("  20.", "r") + kJunk, {"FLXDES"}, 3},
      {"lower-case r as the overlay code is a flexible overlay",
       head("  20.") + flexible("  10.") + flexible_overlay("  10.", "r") + kJunk, {"FLXDES", "FLXOV1"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = drive(c.input);
    EXPECT_EQ(o.designs, c.designs);
    EXPECT_EQ(o.pages, c.pages);
  }
}

TEST(Driver, SummaryFollowsTheSameBranches) {
  // The record after the first overlay: a second one, or ten blanks.
  const auto second_overlay_record = [](const std::string& summary) {
    std::vector<std::string> recs;
    // Each step moves past a line break, so a summary ending in one leaves s at its size and adds
    // no empty last record.
    for (std::size_t s = 0; s < summary.size();) {
      const auto e = summary.find("\r\n", s);
      recs.push_back(summary.substr(s, e - s));
      s = e + 2;
    }
    // The wanted record is the last but one. A summary too short for that gives an empty string,
    // which fails the comparisons with ten blanks.
    return recs.size() >= 2 ? recs[recs.size() - 2] : std::string();
  };
  EXPECT_EQ(second_overlay_record(drive(head("  20.") + flexible("  10.") + flexible_overlay("  10.")).summary),
            std::string(10, ' '));
  EXPECT_NE(second_overlay_record(drive(head("  20.") + flexible("  10.") + flexible_overlay("   6.")).summary),
            std::string(10, ' '));
  // 20 + 5 = 25 is short of 30, but the blanks show that the summary, like the trace, has no
  // second overlay after a rigid pavement.
  EXPECT_EQ(second_overlay_record(drive(head("  30.") + rigid("  20.") + flexible_overlay("   5.")).summary),
            std::string(10, ' '));
}

}  // namespace
}  // namespace tolvan
