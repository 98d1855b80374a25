/*
 * Checks the results page and the summary records that RESOUT writes, comparing them with text
 * assembled here. The section builders and the constants give the expected output; problem(),
 * common() and the pavement and overlay helpers build the input in layers, and cases() pairs each
 * input with its two texts. write() runs RESOUT in memory and hands back both outputs. RESOUT
 * advances the page counter of the record it is given, so each record is written once, starting
 * from page 3. The asterisk test also holds overflowing_results() to what RESOUT really prints.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/resout.h"
#include "run/memory_run.h"
#include "support/run_program.h"

namespace tolvan {
namespace {

using testing::crlf;
using testing::same_bytes;

const std::string B8(8, ' ');

// ------------------------------------------------------ expected pages

// The page header of page 4 (a later page: form feed and three NULs).
std::string header() {
  // The page number can be fixed because problem() starts at page 3 and RESOUT adds one. A record
  // written a second time would no longer match.
  return std::string("\f") + std::string(3, '\0') + "\r\n" +
         crlf({" ", " ", " ",
               B8 + "TOLVAN (1) - BRIMEL DESIGN OF NEW PAVEMENT STRUCTURES PROGRAM",
               B8 + std::string(13, ' ') + "VERSION 1 - SEPTEMBER 1986",
               " ",
               B8 + "PROBLEM NO. P-17  " + std::string(40, ' ') + "Page 4",
               std::string(10, ' ') + "RESULTS OF THE DESIGN" + std::string(39, ' '),
               std::string(10, ' ') + std::string(60, ' ')});
}

// A labelled value: 8 blanks, the label in 54 columns (two blanks, the text,
// blanks), the value field of 10 columns ending in column 72.
std::string lab(const std::string& text, const std::string& value) {
  // A value of the wrong width is reported with its label, but the line is still built. The text
  // may have at most 52 characters, or the unsigned subtraction below wraps around; the longest
  // label used has 49.
  EXPECT_EQ(value.size(), 10u) << text;
  return B8 + "  " + text + std::string(52 - text.size(), ' ') + value;
}

// The fields come ready formatted, 3, 11 and 7 characters wide; the table line only puts blanks
// between them.
struct Layer { std::string no, description, thickness; };

std::string flexible_section(const std::vector<Layer>& layers, const std::string& ERSEFF,
                             const std::string& PPFIP, const std::string& W18IP) {
  std::string s = crlf({" ", " ", B8 + "FLEXIBLE PAVEMENT STRUCTURAL DESIGN", " ",
                        B8 + std::string(25, ' ') + "Required",
                        B8 + "  Layer" + std::string(17, ' ') + "Thickness",
                        B8 + "   No." + std::string(4, ' ') + "Description" + std::string(4, ' ') + "(inches)",
                        B8 + "  " + std::string(31, '-')});
  // Number in columns 11-13, description in 19-29, thickness in 34-40.
  for (const Layer& l : layers)
    s += crlf({std::string(10, ' ') + l.no + std::string(5, ' ') + l.description + std::string(4, ' ') +
               l.thickness});
  s += crlf({" ", lab("Effective Resilient Modulus of Roadbed Soil (psi)", ERSEFF),
             lab("Performance Life (years)", PPFIP), lab("Allowable 18-kip ESAL Repetitions", W18IP)});
  return s;
}

std::string rigid_section(const std::string& EFFK, const std::string& SBTYPE, const std::string& THSB,
                          const std::string& PCTYPE, const std::string& THPCC, const std::string& PPRIP,
                          const std::string& W18IP) {
  return crlf({" ", " ", B8 + "RIGID PAVEMENT STRUCTURAL DESIGN", " ",
               lab("Effective Modulus of Subgrade Reaction (pci)", EFFK), lab("Subbase Type", SBTYPE),
               lab("Subbase Thickness (inches)", THSB), lab("Pavement Type", PCTYPE),
               lab("Required Slab Thickness (inches)", THPCC), lab("Performance Life (years)", PPRIP),
               lab("Allowable 18-kip ESAL Repetitions", W18IP)});
}

// An overlay's four fields as the page and the summary record show them.
struct Overlay {
  // Each field is exactly 10 characters wide, so the same strings serve the page's value column
  // and the 40-character summary record.
  std::string type, th, life, esal;
};

std::string first_overlay(const Overlay& o) {
  return crlf({" ", " ", B8 + "DESIGN FOR PROJECTED FUTURE OVERLAY(S)", " ", lab("First Overlay Type", o.type),
               lab("Required Thickness (inches)", o.th), lab("Performance Life (years)", o.life),
               lab("Allowable 18-kip ESAL Repetitions", o.esal)});
}

std::string second_overlay(const Overlay& o) {
  // There is no title here: the second overlay follows the first under the same heading, set off
  // by two blank records.
  return crlf({" ", " ", lab("Second Overlay Type", o.type), lab("Required Thickness (inches)", o.th),
               lab("Performance Life (years)", o.life), lab("Allowable 18-kip ESAL Repetitions", o.esal)});
}

// The summary record O of an overlay.
std::string overlay_record(const Overlay& o) { return o.type + o.th + o.life + o.esal; }

// The ten costs, each as its F10.2 field.
std::string cost_section(const std::vector<std::string>& v) {
  // The fields must stand in the order of the summary's cost record: three for the initial
  // pavement, three for each overlay, then the total.
  return crlf({" ", " ", B8 + "LIFE-CYCLE COSTS ($/SY)", " ",
               lab("Initial Construction", v[0]), lab("Maintenance", v[1]), lab("Salvage Value", v[2]),
               " ",
               lab("First Overlay Construction", v[3]), lab("First Overlay Maintenance", v[4]),
               lab("First Overlay Salvage Value", v[5]),
               " ",
               lab("Second Overlay Construction", v[6]), lab("Second Overlay Maintenance", v[7]),
               lab("Second Overlay Salvage Value", v[8]),
               " ",
               lab("Total Net Present Value", v[9])});
}

// The costs set in every designed case below, as F10.2 and as F8.2.
const std::vector<std::string> kCostsF10 = {"     42.94", "      9.47", "     -2.25", "      3.89", "       .78",
                                            "      -.34", "      2.08", "       .28", "      -.23", "     50.16"};
// Ten fields of 8 columns with no separators. A value below one has no leading zero, so .78 is
// five blanks and three characters.
const std::string kCostsRecord =
    "   42.94    9.47   -2.25    3.89     .78    -.34    2.08     .28    -.23   50.16";
const std::vector<std::string> kZeroF10(10, "       .00");

// Summary records of the cases below.
const std::string kLayerRecords = crlf({std::string("ASPHALT    ") + "     4.50", std::string("BASE       ") + "    12.50",
                                        std::string("SUBBASE    ") + "    15.63"});
const std::vector<Layer> kLayers = {
    {"  1", "ASPHALT    ", "   4.50"}, {"  2", "BASE       ", "  12.50"}, {"  3", "SUBBASE    ", "  15.63"}};
const std::string kBlank = std::string(10, ' ');

// ----------------------------------------------------------- the records

// Problem P-17 of 20 years, its results due on page 4.
DesignRecord problem() {
  // The codes stay NUL here. A record shows a flexible pavement and flexible overlays unless
  // CODE(2) or CODE(3) is later set to R.
  DesignRecord d;
  d.IOUT = 6;
  d.ISUM = 7;
  d.IPAGE = 3;
  d.PROBNO = Text<6>::from("P-17");
  d.TITLE(1) = Text<60>::from("RESULTS OF THE DESIGN");
  d.TITLE(2) = Text<60>::from("");
  d.PERIOD = 20;
  return d;
}

// The problem with the costs of a design.
DesignRecord common() {
  DesignRecord d = problem();
  d.CCIP = 42.941f;
  d.CMIP = 9.466f;
  d.CSIP = -2.25f;
  d.CCOV1 = 3.8918f;
  d.CMOV1 = 0.78f;
  d.CSOV1 = -0.339f;
  d.CCOV2 = 2.0844f;
  d.CMOV2 = 0.2814f;
  d.CSOV2 = -0.2261f;
  d.TNPV = 50.156f;
  // Values of designs that did not run in a case must not show.
  d.OVTYPE = Text<10>::from("UNUSED");
  d.ROTYPE = Text<10>::from("UNUSED");
  d.THFOV1 = 99;
  d.THFOV2 = 99;
  d.THROV1 = 99;
  d.W18OV1 = 99;
  d.W18OV2 = 99;
  return d;
}

DesignRecord flexible(real PPFIP) {
  DesignRecord d = common();
  d.PPFIP = PPFIP;
  d.NLAY = 3;
  d.LAYDES(1) = Text<11>::from("ASPHALT");
  d.LAYDES(2) = Text<11>::from("BASE");
  d.LAYDES(3) = Text<11>::from("SUBBASE");
  d.TH(1) = 4.5f;
  d.TH(2) = 12.5f;
  d.TH(3) = 15.632f;
  d.TH(4) = 7;  // not a layer of this design
  d.LAYDES(4) = Text<11>::from("NOT A LAYER");
  d.ERSEFF = 5000;
  // A 32-bit real holds 12345678 exactly, yet the expected field reads 12345680: the number is
  // printed to seven significant digits and filled up with a zero.
  d.W18IP = 12345678;
  return d;
}
std::string flexible_page(const std::string& PPFIP) {
  return flexible_section(kLayers, "     5000.", PPFIP, " 12345680.");
}

DesignRecord rigid(real PPRIP) {
  DesignRecord d = common();
  d.CODE(2) = Text<1>::from("R");
  d.PPRIP = PPRIP;
  d.EFFK = 250;
  d.SBTYPE = Text<10>::from("GRAN BASE");
  d.THSB = 6;
  d.PCTYPE = Text<10>::from("JPCP");
  d.THPCC = 9.5f;
  d.W18IP = 12345678;
  d.ERSEFF = 5000;  // not shown for a rigid pavement
  return d;
}
std::string rigid_page(const std::string& PPRIP) {
  return rigid_section("      250.", "GRAN BASE ", "      6.00", "JPCP      ", "      9.50", PPRIP, " 12345680.");
}

// Sets the figures of a second overlay too. They show only when a flexible pavement's first
// overlay falls short of the period. THROV1 keeps its 99, so taking the thickness from the wrong
// kind of overlay would be seen.
void with_flexible_overlay(DesignRecord& d, real PPFOV1) {
  d.PPFOV1 = PPFOV1;
  d.OVTYPE = Text<10>::from("AC OVERLAY");
  d.THFOV1 = 3.25f;
  d.W18OV1 = 4567890;
  d.THFOV2 = 2;
  d.W18OV2 = 3000000;
}

// A rigid overlay lasts for what is left of the period, 20 - 7.6 = 12.4 or 20 - 12 = 8.0, so the 5
// put in PPFOV1 must not appear. W18OV1 serves both kinds of overlay.
void with_rigid_overlay(DesignRecord& d) {
  d.CODE(3) = Text<1>::from("R");
  d.ROTYPE = Text<10>::from("JRCP");
  d.THROV1 = 8.75f;
  d.W18OV1 = 4567890;
  d.PPFOV1 = 5;  // not a rigid overlay's period
}

// The name also ties a case to its row in RecordWidths, so the two must be changed together.
struct Case {
  const char* name;
  DesignRecord d;
  std::string page;     // the results page after its header
  std::string summary;  // the whole summary file
};

// A case with one overlay: after the initial pavement's page and summary
// records, the overlay's section and record, the blank record of the second
// overlay that is not there, and the costs.
Case one_overlay(const char* name, const DesignRecord& d, const std::string& initial_page,
                 const std::string& initial_records, const Overlay& o) {
  return {name, d, initial_page + first_overlay(o) + cost_section(kCostsF10),
          initial_records + crlf({overlay_record(o), kBlank, kCostsRecord})};
}

std::vector<Case> cases() {
  std::vector<Case> v;
  // Record F holds the life in 5 columns, the repetitions in 10 and the number of layers in 5, and
  // the layer records follow. Record R has no layer count; the slab comes next in its own record,
  // type and thickness in 10 columns each.
  const std::string flexible_records = crlf({"P-17  ", "  7.6 12345680.    3"}) + kLayerRecords;
  const std::string rigid_records = crlf({"P-17  ", " 12.0 12345680.", "JPCP            9.50"});

  {
    // With A in CODE(1) only the costs follow the page header, although CODE(2) and PPRIP describe
    // a rigid pavement. This record comes from problem() and not common(), so the costs are all
    // zero.
    DesignRecord d = problem();
    d.CODE(1) = Text<1>::from("A");
    d.CODE(2) = Text<1>::from("R");
    d.PPRIP = 5;
    v.push_back({"analysis only", d, cost_section(kZeroF10),
                 crlf({"P-17  ", "     .00     .00     .00     .00     .00     .00     .00     .00     .00     .00"})});
  }
  // The initial life of 20 already fills the period. Without a first overlay the summary goes
  // straight from the layers to the costs, with no blank record.
  v.push_back({"flexible, no overlay", flexible(20), flexible_page("      20.0") + cost_section(kCostsF10),
               crlf({"P-17  ", " 20.0 12345680.    3"}) + kLayerRecords + crlf({kCostsRecord})});
  {
    // 7.6 + 12.4 is 19.9999995 in extended precision, 20 as a 32-bit real:
    // the first overlay reaches the end of the period.
    DesignRecord d = flexible(7.6f);
    with_flexible_overlay(d, 12.4f);
    v.push_back(one_overlay("flexible, one flexible overlay reaching the period", d, flexible_page("       7.6"),
                            flexible_records, {"AC OVERLAY", "      3.25", "      12.4", "  4567890."}));
  }
  {
    // One year less of the first overlay: a second one over (20 - 11.4) - 7.6.
    DesignRecord d = flexible(7.6f);
    with_flexible_overlay(d, 11.4f);
    const Overlay first{"AC OVERLAY", "      3.25", "      11.4", "  4567890."};
    const Overlay second{"AC OVERLAY", "      2.00", "       1.0", "  3000000."};
    // The second life of 1.0 is set in no field of the record: 7.6 + 11.4 = 19 leaves one year of
    // the 20. The second overlay's record stands where the blank one would be.
    v.push_back({"flexible, two flexible overlays", d,
                 flexible_page("       7.6") + first_overlay(first) + second_overlay(second) + cost_section(kCostsF10),
                 flexible_records + crlf({overlay_record(first), overlay_record(second), kCostsRecord})});
  }
  {
    DesignRecord d = flexible(7.6f);
    with_rigid_overlay(d);
    // The type must come from ROTYPE and the thickness from THROV1; OVTYPE still holds UNUSED and
    // THFOV1 still holds 99.
    v.push_back(one_overlay("flexible, rigid overlay", d, flexible_page("       7.6"), flexible_records,
                            {"JRCP      ", "      8.75", "      12.4", "  4567890."}));
  }
  v.push_back({"rigid, no overlay", rigid(20), rigid_page("      20.0") + cost_section(kCostsF10),
               crlf({"P-17  ", " 20.0 12345680.", "JPCP            9.50", kCostsRecord})});
  {
    DesignRecord d = rigid(12);
    with_flexible_overlay(d, 8);  // 12 + 8 = 20
    v.push_back(one_overlay("rigid, flexible overlay", d, rigid_page("      12.0"), rigid_records,
                            {"AC OVERLAY", "      3.25", "       8.0", "  4567890."}));
  }
  {
    DesignRecord d = rigid(12);
    with_rigid_overlay(d);
    v.push_back(one_overlay("rigid, rigid overlay", d, rigid_page("      12.0"), rigid_records,
                            {"JRCP      ", "      8.75", "       8.0", "  4567890."}));
  }
  {
    // 12 + 5 falls short of 20, but a rigid pavement gets no second overlay:
    // no second-overlay lines, and the blank record.
    DesignRecord d = rigid(12);
    with_flexible_overlay(d, 5);
    d.THFOV2 = 0;
    d.W18OV2 = 0;
    v.push_back(one_overlay("rigid, flexible overlay short of the period", d, rigid_page("      12.0"), rigid_records,
                            {"AC OVERLAY", "      3.25", "       5.0", "  4567890."}));
  }
  return v;
}

struct Written {
  std::string report, summary;
};

// The record is taken by reference so that the caller can see the page counter RESOUT leaves in
// it. Each call has its own MemoryRun, so outputs of different cases never mix.
Written write(DesignRecord& d) {
  MemoryRun run;
  RESOUT(d, run.io);
  return {run.report(), run.summary()};
}

TEST(Resout, ResultsPageAndSummaryOfEveryCase) {
  for (Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Written w = write(c.d);
    EXPECT_TRUE(same_bytes(header() + c.page, w.report));
    EXPECT_TRUE(same_bytes(c.summary, w.summary));
    EXPECT_EQ(c.d.IPAGE, 4);
  }
}

TEST(Resout, RecordWidths) {
  // Summary records keep their fields' widths: P 6, F 20, L 20, R 15, S 20,
  // O 40, B 10, C 80.
  struct Widths { const char* name; std::vector<std::size_t> widths; };
  // The rows stand in the order of cases(). For a flexible pavement the four 20s are record F and
  // three layers. A 40 followed by 10 is one overlay and the blank record; 40 and 40 are two
  // overlays.
  const Widths expected[] = {
      {"analysis only", {6, 80}},
      {"flexible, no overlay", {6, 20, 20, 20, 20, 80}},
      {"flexible, one flexible overlay reaching the period", {6, 20, 20, 20, 20, 40, 10, 80}},
      {"flexible, two flexible overlays", {6, 20, 20, 20, 20, 40, 40, 80}},
      {"flexible, rigid overlay", {6, 20, 20, 20, 20, 40, 10, 80}},
      {"rigid, no overlay", {6, 15, 20, 80}},
      {"rigid, flexible overlay", {6, 15, 20, 40, 10, 80}},
      {"rigid, rigid overlay", {6, 15, 20, 40, 10, 80}},
      {"rigid, flexible overlay short of the period", {6, 15, 20, 40, 10, 80}},
  };
  std::vector<Case> all = cases();
  // This has to stop the test on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(all.size(), std::size(expected));
  for (std::size_t k = 0; k < all.size(); ++k) {
    SCOPED_TRACE(all[k].name);
    ASSERT_STREQ(all[k].name, expected[k].name);
    const std::string s = write(all[k].d).summary;
    std::vector<std::size_t> widths;
    for (std::size_t start = 0; start < s.size();) {
      // A last record without its CR LF stops the test here instead of going unmeasured.
      const std::size_t end = s.find("\r\n", start);
      ASSERT_NE(end, std::string::npos);
      widths.push_back(end - start);
      start = end + 2;
    }
    EXPECT_EQ(widths, expected[k].widths);
  }
}

TEST(Resout, ValuesTooWideForTheirFieldsAreStarred) {
  // A life of 1000.0 fits the report's 10 columns but not the 5 of record R, where it joins the
  // starred repetitions in one run of 15 asterisks. The overlay's life is 2000 - 1000 = 1000.0 as
  // well, so either section satisfies the search for it in the report.
  DesignRecord d = rigid(1000);
  d.PERIOD = 2000;  // a rigid overlay over 1000 years
  with_rigid_overlay(d);
  d.W18IP = 1.5e9f;  // ten digits: too wide for F10.0 in the report and F10.0 in record R
  d.TNPV = -12345.6f;  // fits F10.2, not F8.2
  const Written w = write(d);
  EXPECT_NE(w.report.find(lab("Performance Life (years)", "    1000.0")), std::string::npos);
  EXPECT_NE(w.report.find(lab("Allowable 18-kip ESAL Repetitions", "**********")), std::string::npos);
  EXPECT_NE(w.report.find(lab("Total Net Present Value", " -12345.60")), std::string::npos);
  EXPECT_TRUE(same_bytes(crlf({"P-17  ", "***************", "JPCP            9.50",
                               overlay_record({"JRCP      ", "      8.75", "    1000.0", "  4567890."}), kBlank,
                               "   42.94    9.47   -2.25    3.89     .78    -.34    2.08     .28    -.23********"}),
                         w.summary));
}

// The runs of asterisks in a text: one for each field written as asterisks.
int starred_fields(const std::string& s) {
  // Only the start of a run is counted, so starred fields that touch count as one. The count
  // equals the number of fields as long as a single value is out of range.
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == '*' && (i == 0 || s[i - 1] != '*')) ++n;
  return n;
}

// An entry that names both outputs counts once in a call for each of them. The F after the file
// name is the start of the field's format.
int mentions(const std::vector<std::string>& list, const std::string& file) {
  int n = 0;
  for (const auto& x : list) n += x.find(file + " F") != std::string::npos;
  return n;
}

// Puts one value at a time out of range in every case and checks that overflowing_results() lists
// it exactly when RESOUT prints asterisks for it, and for the right output.
TEST(Resout, TheFieldsWrittenAsAsterisksAreTheOnesListed) {
  using Field = real& (*)(DesignRecord&);
  // The accessors return references so that the assignment in the loop reaches the record itself.
  // Some of these values are absent from a given case, which tests that hidden values are not
  // listed.
  const std::pair<const char*, Field> fields[] = {
      {"CCIP", [](DesignRecord& d) -> real& { return d.CCIP; }},
      {"CSOV2", [](DesignRecord& d) -> real& { return d.CSOV2; }},
      {"TNPV", [](DesignRecord& d) -> real& { return d.TNPV; }},
      {"W18IP", [](DesignRecord& d) -> real& { return d.W18IP; }},
      {"ERSEFF", [](DesignRecord& d) -> real& { return d.ERSEFF; }},
      {"TH(2)", [](DesignRecord& d) -> real& { return d.TH(2); }},
      {"EFFK", [](DesignRecord& d) -> real& { return d.EFFK; }},
      {"THSB", [](DesignRecord& d) -> real& { return d.THSB; }},
      {"THPCC", [](DesignRecord& d) -> real& { return d.THPCC; }},
      {"THFOV1", [](DesignRecord& d) -> real& { return d.THFOV1; }},
      {"THROV1", [](DesignRecord& d) -> real& { return d.THROV1; }},
      {"W18OV1", [](DesignRecord& d) -> real& { return d.W18OV1; }},
      {"THFOV2", [](DesignRecord& d) -> real& { return d.THFOV2; }},
      {"W18OV2", [](DesignRecord& d) -> real& { return d.W18OV2; }},
  };
  int listed = 0;
  for (Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // The unchanged case must list nothing, so that an entry found below can only come from the
    // one changed field.
    EXPECT_TRUE(overflowing_results(c.d, decide(c.d)).empty());
    for (const auto& [name, field] : fields) {
      SCOPED_TRACE(name);
      DesignRecord d = c.d;
      // Written out this takes 12 characters with sign and point, too wide for the 10-column
      // fields and the 8-column ones. The change is made in a copy, so the next field starts from
      // the unchanged case.
      field(d) = -1.5e9f;
      const auto list = overflowing_results(d, decide(d));
      const Written w = write(d);
      // The counts can differ between the outputs: W18IP is in both, while THSB, EFFK and ERSEFF
      // are on the page but in no summary record.
      EXPECT_EQ(starred_fields(w.report), mentions(list, "report"));
      EXPECT_EQ(starred_fields(w.summary), mentions(list, "summary"));
      // An empty list means that this design does not show the value, and the two checks above
      // have then already required that no asterisks were printed.
      if (list.empty()) continue;
      ASSERT_EQ(list.size(), 1u);
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // entry begins with the field's name.
      EXPECT_EQ(list.front().rfind(std::string(name) + " (", 0), 0u) << list.front();
      ++listed;
    }
  }
  // Keeps the test from passing on empty lists alone. Few entries come from some cases: analysis
  // only can list just CCIP, CSOV2 and TNPV.
  EXPECT_GT(listed, 40);
}

TEST(Resout, LayerTableHasOneLinePerLayer) {
  // All five layers are filled in both rounds, so with one layer the other four must stay out of
  // the table and the summary.
  for (integer n : {1, 5}) {
    DesignRecord d = flexible(20);
    d.NLAY = n;
    for (int k = 1; k <= 5; ++k) {
      d.LAYDES(k) = Text<11>::from("LAYER " + std::to_string(k));
      // An eighth is exact in binary, so this is a true tie in the second decimal; rounding to
      // even would give 1.12.
      d.TH(k) = static_cast<real>(k) + 0.125f;  // 1.125 rounds away from zero to 1.13
    }
    const Written w = write(d);
    std::vector<Layer> layers;
    std::string records;
    for (int k = 1; k <= n; ++k) {
      // The same figure ends a 7-column field on the page and a 9-column field in the layer's
      // summary record.
      const std::string th = std::to_string(k) + ".13";
      layers.push_back({"  " + std::to_string(k), "LAYER " + std::to_string(k) + "    ", "   " + th});
      records += crlf({"LAYER " + std::to_string(k) + "    " + "     " + th});
    }
    SCOPED_TRACE(n);
    EXPECT_TRUE(same_bytes(header() + flexible_section(layers, "     5000.", "      20.0", " 12345680.") +
                               cost_section(kCostsF10),
                           w.report));
    EXPECT_TRUE(same_bytes(crlf({"P-17  ", " 20.0 12345680.    " + std::to_string(n)}) + records +
                               crlf({kCostsRecord}),
                           w.summary));
  }
}

}  // namespace
}  // namespace tolvan
