// The input reader on the five problem shapes: the records read, the values
// derived from them, and the failures of a short or unreadable file.
#include <gtest/gtest.h>

#include "input/read_problem.h"

namespace tolvan::testing {
namespace {

// Runs fixture problems through READIN in memory, whole, edited or cut short, and checks the
// record fields, report bytes, records taken and any failure. The tests edit a problem as a vector
// of lines, join it again and hand it to read_problem, which catches a run failure so that the
// partly filled record and report can still be checked. Shape gives the counts that the loops over
// the shapes expect. The last tests split reading from echoing and require the two steps together
// to match READIN.
struct Shape {
  const char* name;
  int records;  // records the problem takes
  int pages;    // input pages of the report
};

// An overlay adds three records and one page to its base shape: 16 and 2 become 19 and 3, 14 and 2
// become 17 and 3.
const Shape kShapes[] = {
    {"analysis", 7, 1},  {"flexible", 16, 2},       {"flexible_overlay", 19, 3},
    {"rigid", 14, 2},    {"rigid_overlay", 17, 3},
};

// A page starts with a line of exactly four characters, a carriage return or form feed and three
// NULs. The length 4 has to be given, since a string built from the bare literal would end at the
// first NUL.
int pages_of(const std::string& report) {
  int n = 0;
  for (const auto& line : split_records(report))
    if (line == std::string("\r\0\0\0", 4) || line == std::string("\f\0\0\0", 4)) ++n;
  return n;
}

// ---------------------------------------------------------------- shapes

TEST(ReadinShapes, ReportMatchesTheExpectedEchoByteForByte) {
  for (const auto& s : kShapes) {
    SCOPED_TRACE(s.name);
    const auto r = read_problem(read_fixture(std::string("input/") + s.name + ".dat"));
    // The message is evaluated only when the assertion fails, so the empty optional is not
    // dereferenced on success.
    ASSERT_FALSE(r.failure) << r.failure->what();
    EXPECT_TRUE(same_bytes(read_fixture(std::string("input/") + s.name + ".rpt"), r.report));
    EXPECT_EQ(r.records_read, s.records);
    EXPECT_EQ(r.d.IPAGE, s.pages);
    EXPECT_EQ(pages_of(r.report), s.pages);
  }
}

TEST(ReadinShapes, RecordsAfterTheLastNeededOneAreNeverRead) {
  // Lines that no format could read: reading any of them would fail.
  const std::string junk = "not a record 1.2.3 ,,, xyz\r\n" + std::string(140, '9') + "\r\n";
  for (const auto& s : kShapes) {
    SCOPED_TRACE(s.name);
    const std::string input = read_fixture(std::string("input/") + s.name + ".dat");
    // The junk forms records of its own only if the fixture ends with CR LF. The 140 nines exceed
    // the 131 characters a record may hold, so taking that line would fail whatever the format.
    const auto r = read_problem(input + junk);
    ASSERT_FALSE(r.failure) << r.failure->what();
    EXPECT_EQ(r.records_read, s.records);
    EXPECT_EQ(r.report, read_problem(input).report);
  }
}

TEST(ReadinShapes, AnalysisOnlyLeavesTheDesignFieldsUntouched) {
  const auto r = read_problem(read_fixture("input/analysis.dat"));
  ASSERT_FALSE(r.failure);
  const DesignRecord& d = r.d;
  EXPECT_EQ(d.PROBNO.view(), "AN-01 ");
  EXPECT_EQ(d.TITLE(2).view().substr(0, 37), "RURAL TWO-LANE SECTION, EIGHT SEASONS");
  EXPECT_EQ(d.TITLE(2)[59], ' ');  // a short line reads as blanks to column 60
  EXPECT_EQ(d.PERIOD, 25.0f);
  EXPECT_EQ(d.DISRAT, 4.5f);
  EXPECT_EQ(d.NLANES, 2);
  EXPECT_EQ(d.LANEW, 11.5f);
  EXPECT_EQ(d.SHLDW, 8.0f);
  EXPECT_EQ(d.RMOD(6), 12000.0f);
  EXPECT_EQ(d.RMOD(8), 4500.0f);
  EXPECT_EQ(d.RMOD(9), 0.0f);
  EXPECT_EQ(d.RMOD(24), 0.0f);
  EXPECT_TRUE(d.CODE(1).is('A'));
  // NUL marks a code whose record was not read; a code read from an empty column is a blank
  // instead, as CODE(3) is in the flexible overlay problem.
  for (int k = 2; k <= 5; ++k) EXPECT_EQ(d.CODE(k)[0], '\0') << k;
  EXPECT_EQ(d.RELIAB, 0.0f);
  EXPECT_EQ(d.PTFIP + d.PTRIP + d.PTFOV + d.PTROV, 0.0f);
  EXPECT_EQ(d.DIN, 0.0f);
}

TEST(ReadinShapes, FlexibleWithOverlayFields) {
  const auto r = read_problem(read_fixture("input/flexible_overlay.dat"));
  ASSERT_FALSE(r.failure);
  const DesignRecord& d = r.d;
  EXPECT_EQ(d.RMOD(1), 20000.0f);
  EXPECT_EQ(d.RMOD(13), 6000.0f);
  EXPECT_EQ(d.RMOD(24), 20000.0f);
  EXPECT_EQ(d.RELIAB, 90.0f);
  EXPECT_EQ(d.VR, 2.0f);
  EXPECT_EQ(d.THETA, 0.1f);
  EXPECT_EQ(d.PHI, 3.0f);
  EXPECT_EQ(d.PPFIP, 10.0f);
  EXPECT_EQ(d.GROWTH, 2.0f);
  EXPECT_TRUE(d.CODE(4).is('S'));
  EXPECT_EQ(d.ESAL0, 600000.0f);
  EXPECT_EQ(d.LDF, 90.0f);
  EXPECT_EQ(d.SOFIP, 0.45f);
  EXPECT_EQ(d.LAYDES(2).view(), "ASPH TR BAS");
  EXPECT_EQ(d.THSPEC(2), 4.125f);
  EXPECT_EQ(d.ACOEF(3), 0.0f);
  EXPECT_EQ(d.E(3), 20000.0f);  // read although the layer is not used
  EXPECT_EQ(d.DCOEF(4), 0.9f);
  EXPECT_EQ(d.UCOST(1), 62.5f);
  EXPECT_EQ(d.LAYDES(5).view(), "           ");
  EXPECT_EQ(d.OCFIP(1), 12.5f);
  EXPECT_EQ(d.OCFIP(5), 800.0f);
  // Both codes come from record 17, CODE(3) in column 1 and CODE(5) in column 2. A blank CODE(3)
  // leads to the flexible overlay fields, just as 'r' does in a later test.
  EXPECT_TRUE(d.CODE(3).is(' '));
  EXPECT_TRUE(d.CODE(5).is('X'));
  EXPECT_EQ(d.PPFOV1, 6.0f);
  EXPECT_EQ(d.PIFOV, 4.2f);
  EXPECT_EQ(d.OVTYPE.view(), "AC OVERLAY");
  EXPECT_EQ(d.AOV, 0.44f);
  EXPECT_EQ(d.THMOV, 1.5f);
  EXPECT_EQ(d.OCFOV(1), 58.0f);
  EXPECT_EQ(d.OCFOV(6), 900.0f);
  // The terminal serviceability goes to the sections read, and only there.
  EXPECT_EQ(d.PTFIP, 2.5f);
  EXPECT_EQ(d.PTFOV, 2.5f);
  EXPECT_EQ(d.PTRIP, 0.0f);
  EXPECT_EQ(d.PTROV, 0.0f);
  EXPECT_EQ(d.DIN, 0.0f);
  EXPECT_EQ(d.PPRIP, 0.0f);
  EXPECT_EQ(d.OCROV(1), 0.0f);
}

TEST(ReadinShapes, RigidWithOverlayFields) {
  const auto r = read_problem(read_fixture("input/rigid_overlay.dat"));
  ASSERT_FALSE(r.failure);
  const DesignRecord& d = r.d;
  EXPECT_EQ(d.NLANES, 3);
  EXPECT_EQ(d.PS, 0.0f);
  EXPECT_EQ(d.FHPSI, 0.8f);
  EXPECT_EQ(d.PF, 40.0f);
  EXPECT_TRUE(d.CODE(2).is('R'));
  EXPECT_EQ(d.PPRIP, 20.0f);
  EXPECT_EQ(d.PIRIP, 4.5f);
  EXPECT_EQ(d.GROWTH, 3.5f);
  EXPECT_TRUE(d.CODE(4).is('s'));
  EXPECT_EQ(d.ESAL0, 450000.0f);  // right-justified, no point
  EXPECT_EQ(d.SORIP, 0.35f);
  EXPECT_EQ(d.SBTYPE.view(), "CEMENT TRT");
  EXPECT_EQ(d.THSB, 6.0f);
  EXPECT_EQ(d.ESB, 500000.0f);
  EXPECT_EQ(d.UCSB, 22.0f);
  EXPECT_EQ(d.SVSB, 15.0f);
  EXPECT_EQ(d.PCTYPE.view(), "JRCP      ");
  EXPECT_EQ(d.EC, 4200000.0f);
  EXPECT_EQ(d.SC, 690.0f);
  EXPECT_EQ(d.UCPCC, 105.25f);
  EXPECT_EQ(d.SVPCC, 20.0f);
  EXPECT_EQ(d.AJ, 2.8f);
  EXPECT_EQ(d.CD, 1.1f);
  EXPECT_EQ(d.ALS, 1.0f);
  EXPECT_EQ(d.OCRIP(1), 4.5f);
  EXPECT_EQ(d.OCRIP(5), 750.0f);
  EXPECT_TRUE(d.CODE(3).is('R'));
  EXPECT_TRUE(d.CODE(5).is(' ')) << "column 2 beyond the end of the line reads as a blank";
  // Columns 1-5 of the rigid overlay record hold no period and are skipped.
  EXPECT_EQ(d.PPFOV1, 0.0f);
  EXPECT_EQ(d.PIROV, 4.5f);
  EXPECT_EQ(d.SOROV, 0.35f);
  EXPECT_EQ(d.ROTYPE.view(), "BONDED PCC");
  EXPECT_EQ(d.THMRO, 2.0f);
  EXPECT_EQ(d.ECOV, 4000000.0f);
  EXPECT_EQ(d.SCOV, 650.0f);
  EXPECT_EQ(d.AJOV, 3.2f);
  EXPECT_EQ(d.BCOV, 2.0f);
  EXPECT_EQ(d.CDOV, 1.0f);
  EXPECT_EQ(d.ALSOV, 0.0f);
  EXPECT_EQ(d.OCROV(1), 98.0f);
  EXPECT_EQ(d.OCROV(6), 550.0f);
  EXPECT_EQ(d.PTRIP, 2.5f);
  EXPECT_EQ(d.PTROV, 2.5f);
  EXPECT_EQ(d.PTFIP, 0.0f);
  EXPECT_EQ(d.PTFOV, 0.0f);
  EXPECT_EQ(d.DIN, 10.0f);
  EXPECT_EQ(d.PPFIP, 0.0f);
}

// Each terminal value is nonzero exactly where its section was read. DIN becomes 10 with an
// initial rigid section, and an overlay does not change it: flexible stays at 0 and rigid at 10,
// with or without one.
TEST(ReadinShapes, TerminalServiceabilityAndSlabEstimateBySectionsRead) {
  struct Case { const char* name; real PTFIP, PTRIP, PTFOV, PTROV, DIN; };
  const Case cases[] = {
      {"analysis", 0, 0, 0, 0, 0},          {"flexible", 2.5f, 0, 0, 0, 0},
      {"flexible_overlay", 2.5f, 0, 2.5f, 0, 0}, {"rigid", 0, 2.5f, 0, 0, 10},
      {"rigid_overlay", 0, 2.5f, 0, 2.5f, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_problem(read_fixture(std::string("input/") + c.name + ".dat"));
    ASSERT_FALSE(r.failure);
    EXPECT_EQ(r.d.PTFIP, c.PTFIP);
    EXPECT_EQ(r.d.PTRIP, c.PTRIP);
    EXPECT_EQ(r.d.PTFOV, c.PTFOV);
    EXPECT_EQ(r.d.PTROV, c.PTROV);
    EXPECT_EQ(r.d.DIN, c.DIN);
  }
}

// ------------------------------------------------------------------ codes

TEST(ReadinCodes, LowerCaseRigidCodeExpectsTheFlexibleRecords) {
  auto recs = fixture_records("flexible");
  // Index 8 is record nine, which holds the pavement code. Lower-case 'r' is stored as read but
  // does not select the rigid records, so the flexible records after it still fit: 16 are read,
  // PTFIP is set and DIN stays zero.
  recs[8] = "r";
  const auto r = read_problem(join_records(recs));
  ASSERT_FALSE(r.failure) << r.failure->what();
  EXPECT_TRUE(r.d.CODE(2).is('r'));
  EXPECT_EQ(r.records_read, 16);
  EXPECT_EQ(r.d.PPFIP, 20.0f);
  EXPECT_EQ(r.d.PTFIP, 2.5f);
  EXPECT_EQ(r.d.DIN, 0.0f);
  EXPECT_TRUE(same_bytes(read_fixture("input/flexible.rpt"), r.report));
}

TEST(ReadinCodes, OnlyUpperCaseAEndsTheProblemAtRecordSeven) {
  // The code is column 1 alone, and case counts: 'a' is not 'A', ' A' puts the letter in column 2,
  // and 'B' is another letter. All three go on to the full 16 records and two pages.
  for (const char* code : {"a", " A", "B"}) {
    SCOPED_TRACE(code);
    auto recs = fixture_records("flexible");
    recs[6] = code;
    const auto r = read_problem(join_records(recs));
    ASSERT_FALSE(r.failure) << r.failure->what();
    EXPECT_EQ(r.records_read, 16);
    EXPECT_EQ(r.d.IPAGE, 2);
  }
}

TEST(ReadinCodes, GrowthTypeText) {
  struct Case { char code; const char* text; };
  const Case cases[] = {{'S', "    SIMPLE"}, {'s', "  COMPOUND"}, {' ', "  COMPOUND"}, {'C', "  COMPOUND"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto recs = fixture_records("rigid");
    // Index 16 of the tenth record is column 17, the growth code. Of the four codes tried only 'S'
    // gives SIMPLE. Both texts are right-justified in ten columns, so the line keeps its length.
    recs[9][16] = c.code;
    const auto r = read_problem(join_records(recs));
    ASSERT_FALSE(r.failure);
    EXPECT_EQ(r.d.CODE(4)[0], c.code);
    const std::string line = "            Type of Growth" + std::string(36, ' ') + c.text + "\r\n";
    EXPECT_NE(r.report.find(line), std::string::npos) << line;
  }
}

TEST(ReadinCodes, LowerCaseOverlayCodeReadsTheFlexibleOverlayRecord) {
  auto recs = fixture_records("rigid_overlay");
  // Index 14 is the first record after the 14 of the rigid problem: column 1 sets CODE(3), column
  // 2 CODE(5).
  recs[14] = "rX";
  const auto r = read_problem(join_records(recs));
  ASSERT_FALSE(r.failure) << r.failure->what();
  EXPECT_TRUE(r.d.CODE(3).is('r'));
  EXPECT_TRUE(r.d.CODE(5).is('X'));
  // The rigid overlay line read as a flexible one: PPFOV1 from columns 1-5.
  EXPECT_EQ(r.d.PPFOV1, 10.0f);
  EXPECT_EQ(r.d.PIFOV, 4.5f);
  EXPECT_EQ(r.d.OVTYPE.view(), "BONDED PCC");
  EXPECT_EQ(r.d.PTFOV, 2.5f);
  EXPECT_EQ(r.d.PTROV, 0.0f);
  EXPECT_EQ(r.d.PIROV, 0.0f);
  EXPECT_EQ(r.d.OCFOV(1), 98.0f);
  EXPECT_EQ(r.d.OCROV(1), 0.0f);
  EXPECT_NE(r.report.find("        FLEXIBLE OVERLAY INPUTS\r\n"), std::string::npos);
  EXPECT_EQ(r.report.find("RIGID OVERLAY INPUTS"), std::string::npos);
}

// ------------------------------------------------------- the period test

TEST(ReadinPeriods, OverlayRecordsAreReadOnlyWhenTheInitialPeriodIsShorter) {
  // The flexible problem (PERIOD 20) with the overlay records of the
  // two-overlay problem after it.
  struct Case { const char* period; const char* initial; bool overlay; };
  // The overlay is read when the initial period is strictly less than PERIOD: 19.99 against 20
  // qualifies, 20 against 20 does not. Two zeros are equal and do not qualify, while -1 against 20
  // does.
  const Case cases[] = {
      {"  20.", "  20.", false}, {"  20.", "19.99", true}, {"  20.", "  25.", false},
      {"   0.", "   0.", false}, {"  20.", "  -1.", true},
  };
  const auto overlay = fixture_records("flexible_overlay");
  for (const char* shape : {"flexible", "rigid"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(shape) + " PERIOD " + c.period + " initial " + c.initial);
      auto recs = fixture_records(shape);
      // Each text is exactly five characters wide and replaces columns 1-5, so the fields to the
      // right keep their columns. PERIOD is in record four, the initial period in record ten.
      recs[3].replace(0, 5, c.period);
      recs[9].replace(0, 5, c.initial);
      // The overlay records are appended even where none should be read, so leaving them unread
      // shows a choice made from the periods and not an end of file. The same flexible overlay
      // also follows the rigid problem.
      for (std::size_t i = 16; i < 19; ++i) recs.push_back(overlay[i]);
      const auto r = read_problem(join_records(recs));
      ASSERT_FALSE(r.failure) << r.failure->what();
      const int needed = std::string(shape) == "rigid" ? 14 : 16;
      EXPECT_EQ(r.records_read, needed + (c.overlay ? 3 : 0));
      EXPECT_EQ(r.d.IPAGE, c.overlay ? 3 : 2);
      EXPECT_EQ(r.d.PPFOV1, c.overlay ? 6.0f : 0.0f);
      EXPECT_EQ(r.d.PTFOV, c.overlay ? 2.5f : 0.0f);
      EXPECT_EQ(r.d.CODE(5)[0], c.overlay ? 'X' : '\0');
      // The predicate applied to the finished record has to agree with what READIN did while
      // reading.
      EXPECT_EQ(overlay_follows(r.d), c.overlay);
    }
  }
}

TEST(ReadinPeriods, ShorterInitialPeriodWithoutOverlayRecordsFails) {
  const auto recs = fixture_records("flexible_overlay");
  const auto r = read_problem(join_records(recs, 16), "FLEXOV.DAT");
  ASSERT_TRUE(r.failure);
  EXPECT_EQ(r.failure->kind, rec::kOperation);
  EXPECT_EQ(r.failure->code, rec::kCodeEndOfFile);
  EXPECT_EQ(r.failure->file, "FLEXOV.DAT");
  // Pages 1 and 2 are kept whole; page 3 has begun with its header before
  // its first record was due.
  const auto full = split_records(read_fixture("input/flexible_overlay.rpt"));
  EXPECT_TRUE(same_bytes(join_records(full, 111), r.report));
  EXPECT_EQ(r.d.IPAGE, 3);
}

// --------------------------------------------------------------- failures

TEST(ReadinFailures, TruncatedFileFailsCleanlyAtEveryRecordBoundary) {
  // Records read, and the report lines written by then, for the problem cut
  // after each record: a section's echo follows its last record, a page
  // header comes before the first record of its page.
  struct Cut { std::size_t records; std::size_t report_lines; int pages; };
  // Line counts are cumulative. Record 8 raises 38 lines to 65 and the pages from 1 to 2, because
  // its echo is followed at once by the header of page 2. Records 1 and 2 write nothing; the first
  // ten lines come with record 3.
  const Cut cuts[] = {
      {0, 0, 0},     {1, 0, 0},     {2, 0, 0},     {3, 10, 1},    {4, 23, 1},
      {5, 23, 1},    {6, 38, 1},    {7, 38, 1},    {8, 65, 2},    {9, 65, 2},
      {10, 88, 2},   {11, 89, 2},   {12, 90, 2},   {13, 90, 2},   {14, 91, 2},
      {15, 91, 2},   {16, 111, 3},  {17, 111, 3},  {18, 125, 3},
  };
  const auto recs = fixture_records("flexible_overlay");
  ASSERT_EQ(recs.size(), 19u);
  const auto full = split_records(read_fixture("input/flexible_overlay.rpt"));
  ASSERT_EQ(full.size(), 135u);
  for (const auto& c : cuts) {
    SCOPED_TRACE("cut after " + std::to_string(c.records) + " records");
    const auto r = read_problem(join_records(recs, c.records), "FLEXOV.DAT");
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->kind, rec::kOperation);
    EXPECT_EQ(r.failure->code, rec::kCodeEndOfFile);
    EXPECT_EQ(r.failure->file, "FLEXOV.DAT");
    // The attempt that meets the end of the file is not counted as a record read.
    EXPECT_EQ(r.records_read, static_cast<int>(c.records));
    EXPECT_TRUE(same_bytes(join_records(full, c.report_lines), r.report));
    EXPECT_EQ(pages_of(r.report), c.pages);
  }
  // The whole file reads through.
  const auto r = read_problem(join_records(recs), "FLEXOV.DAT");
  EXPECT_FALSE(r.failure);
  EXPECT_EQ(split_records(r.report).size(), 135u);
}

TEST(ReadinFailures, LastRecordWithoutLineEndIsStillARecord) {
  std::string input = read_fixture("input/rigid.dat");
  input.resize(input.size() - 2);
  const auto r = read_problem(input);
  ASSERT_FALSE(r.failure) << r.failure->what();
  EXPECT_EQ(r.d.OCRIP(5), 600.0f);
  EXPECT_TRUE(same_bytes(read_fixture("input/rigid.rpt"), r.report));
}

TEST(ReadinFailures, UnreadableNumbersStopTheRunWithDataFormat) {
  struct Case { std::size_t record; std::size_t column; const char* text; int code; int pages; };
  // Record and column count from one. Each text covers its field: "5OOOOO. " fills the eight
  // columns of F8.0 with letters O in place of zeros. "  2.0" would do as a real but fails as I5,
  // which takes no point.
  const Case cases[] = {
      {4, 1, " 2x0.", rec::kCodeBadReal, 1},      // PERIOD, F5.0
      {4, 11, "  2.0", rec::kCodeBadInteger, 1},  // NLANES, I5
      {4, 11, "   2a", rec::kCodeBadInteger, 1},  // NLANES, I5
      {5, 46, " 1E99", rec::kCodeBadReal, 1},     // RMOD(10) beyond 32-bit reals
      {8, 21, "0.1.2", rec::kCodeBadReal, 1},     // THETA
      {10, 18, "5OOOOO. ", rec::kCodeBadReal, 2}, // ESAL0, F8.0
      {12, 41, "45 $ ", rec::kCodeBadReal, 2},    // UCOST(2)
      {18, 26, "  .4A", rec::kCodeBadReal, 3},    // AOV
      {19, 51, "       3.x", rec::kCodeBadReal, 3}, // OCFOV(6)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("record " + std::to_string(c.record) + " column " + std::to_string(c.column));
    auto recs = fixture_records("flexible_overlay");
    auto& line = recs[c.record - 1];
    line.replace(c.column - 1, std::string(c.text).size(), c.text);
    const auto r = read_problem(join_records(recs), "FLEXOV.DAT");
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->kind, rec::kDataFormat);
    EXPECT_EQ(r.failure->code, c.code);
    EXPECT_EQ(r.failure->file, "FLEXOV.DAT");
    // Unlike at the end of the file, the record that fails is counted: it was fetched before its
    // field was converted.
    EXPECT_EQ(r.records_read, static_cast<int>(c.record));
    // Record 8 fails with one page, not the two of the truncation table, because the header of
    // page 2 waits until that record has been read.
    EXPECT_EQ(pages_of(r.report), c.pages);
  }
}

// ------------------------------------------------------- echo of a record

// The echo written from a record already read, with the input not read again.
struct Echoed {
  DesignRecord d;
  std::string report;
};

// echo_inputs changes the record it is given, setting IPAGE and the derived values, so it works on
// a copy and the caller's record stays as it was.
Echoed echo_of(const DesignRecord& read) {
  Echoed e{read, {}};
  MemoryRun run;
  echo_inputs(e.d, run.io);
  e.report = run.report();
  return e;
}

TEST(ReadinEcho, TheEchoOfARecordReadIsReadinsEchoAndItsDerivedValues) {
  // Every shape, and every whole-run problem: an echo that showed a field
  // of a later record, or lost a page or a derived value, differs here.
  std::vector<std::string> inputs;
  for (const auto& s : kShapes) inputs.push_back(read_fixture(std::string("input/") + s.name + ".dat"));
  for (const char* dir : {"flexible_two_overlays", "flexible_five_layers"}) {
    const std::string base = std::string("e2e/") + dir + "/";
    // TOLVAN1N.DAT starts with the name of the problem file. The name ends at the first blank, CR
    // or LF; with none of them find_first_of gives npos and substr keeps the whole text.
    std::string name = read_fixture(base + "TOLVAN1N.DAT");
    inputs.push_back(read_fixture(base + name.substr(0, name.find_first_of(" \r\n"))));
  }
  for (const std::string& input : inputs) {
    const auto r = read_problem(input);
    ASSERT_FALSE(r.failure) << r.failure->what();
    // Reads the same input again through read_inputs alone, on a run without outputs, then echoes
    // the result on another run. A match with READIN shows that the echo needs nothing beyond the
    // record.
    DesignRecord quiet = run_record();
    MemoryRun run(input, "PROBLEM.DAT", MemoryRun::Outputs::None);
    read_inputs(quiet, run.io);
    const Echoed e = echo_of(quiet);
    EXPECT_TRUE(same_bytes(r.report, e.report));
    EXPECT_EQ(e.d.IPAGE, r.d.IPAGE);
    EXPECT_EQ(e.d.PTFIP, r.d.PTFIP);
    EXPECT_EQ(e.d.PTRIP, r.d.PTRIP);
    EXPECT_EQ(e.d.PTFOV, r.d.PTFOV);
    EXPECT_EQ(e.d.PTROV, r.d.PTROV);
    EXPECT_EQ(e.d.DIN, r.d.DIN);
  }
}

TEST(ReadinEcho, AChangedInputIsEchoedAndDerivedAgain) {
  // A record whose terminal serviceability was changed after reading echoes
  // the new value, and each section gets it again, as reading the changed
  // file would give.
  auto recs = fixture_records("flexible_overlay");
  DesignRecord d = read_problem(join_records(recs)).d;
  // The record still holds 2.5 in PTFIP and PTFOV, and now a false page number, 7. The echo has to
  // replace them all: 2.25 in both sections, and pages counted from the start, ending at 3.
  d.PTDES = 2.25f;
  d.IPAGE = 7;
  recs[7].replace(5, 5, " 2.25");
  const auto r = read_problem(join_records(recs));
  ASSERT_FALSE(r.failure) << r.failure->what();
  const Echoed e = echo_of(d);
  EXPECT_TRUE(same_bytes(r.report, e.report));
  EXPECT_EQ(e.d.IPAGE, 3);
  EXPECT_EQ(e.d.PTFIP, 2.25f);
  EXPECT_EQ(e.d.PTFOV, 2.25f);
}

}  // namespace
}  // namespace tolvan::testing
