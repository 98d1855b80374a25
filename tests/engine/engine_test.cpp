// The engine through its public header: whole problems against the expected
// files of the whole-run fixtures, inputs changed by name against the same
// file edited in its columns, failures as values, and threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "support/run_program.h"
#include "tolvan/engine.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;
using engine::Problem;
using engine::Result;
using engine::Status;

// `dir` is the path of the fixture's directory and `input` the bare file name inside it. Tests
// that name a fixture by hand fill both fields themselves.
struct Fixture {
  std::string dir;
  std::string input;
};

// Every whole-run fixture with the input its name file names.
std::vector<Fixture> fixtures() {
  std::vector<Fixture> v;
  for (const auto& e : fs::directory_iterator(fs::path(TOLVAN_FIXTURES) / "e2e")) {
    std::string name = read_fixture(e.path() / "TOLVAN1N.DAT");
    // The name ends at the first blank, CR or LF, and after 40 characters at the latest. When none
    // of these is found, find_first_of gives npos, the minimum makes that 40, and substr stops at
    // the end of a shorter text.
    name = name.substr(0, std::min(name.find_first_of(" \r\n"), std::size_t{40}));
    v.push_back({e.path().string(), name});
  }
  // A directory iterator gives its entries in no fixed order. The random tests below pick fixtures
  // by index from a seeded generator, so without the sort the same seed could pick other fixtures
  // on another machine.
  std::sort(v.begin(), v.end(), [](const Fixture& a, const Fixture& b) { return a.dir < b.dir; });
  return v;
}

// The bare name goes along with the text because a problem is read under the name of its file.
Problem fixture_problem(const Fixture& f) {
  return Problem::read(read_fixture(f.dir + "/" + f.input), f.input);
}

TEST(Engine, SolvesEveryWholeRunFixtureToItsExpectedFiles) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.dir);
    const Problem p = fixture_problem(f);
    ASSERT_TRUE(p.ok());
    const Result r = engine::solve(p, {.texts = true});
    // A status other than Ok ends the whole test here, since the texts below are dereferenced. The
    // byte comparisons are EXPECTs, so one differing file does not hide the others of the same
    // fixture.
    ASSERT_EQ(r.status, Status::Ok) << r.message;
    ASSERT_TRUE(r.texts);
    EXPECT_TRUE(same_bytes(read_fixture(f.dir + "/TOLVAN1P.DAT"), r.texts->report));
    EXPECT_TRUE(same_bytes(read_fixture(f.dir + "/TOLVAN1S.DAT"), r.texts->summary));
    EXPECT_TRUE(same_bytes(read_fixture(f.dir + "/TOLVAN1X.DAT"), r.texts->trace));
    EXPECT_TRUE(same_bytes(read_fixture(f.dir + "/console.txt"), r.texts->console));
    EXPECT_EQ(r.texts->exit_status, 0);
  }
}

// The results of a solve without texts, as one comparable text.
std::string results_of(const Result& r) {
  // Status and message come first, so two failed solves compare equal only if they failed with the
  // same message. The list of overflowing results and the texts are left out.
  std::string s = r.shape.name() + " " + std::to_string(static_cast<int>(r.status)) + " " + r.message + "\n";
  char buf[64];
  auto num = [&](float v) {
    // %a writes the exact binary value in hexadecimal, so a difference in the last bit of a float
    // shows in the text. A decimal format with few digits would hide it.
    std::snprintf(buf, sizeof buf, "%a ", static_cast<double>(v));
    s += buf;
  };
  for (const auto& l : r.layers) {
    s += l.description + " ";
    num(l.thickness);
    num(l.sn_required);
  }
  // The slab and the two values after it are written for flexible shapes too, so the text has the
  // same layout whatever the pavement. Only the layers and overlays vary in number.
  num(r.slab_thickness);
  num(r.initial_life);
  num(r.allowable_esal);
  for (const auto& o : r.overlays) {
    s += o.type + " ";
    num(o.thickness);
    num(o.year_placed);
    num(o.life);
    num(o.allowable_esal);
  }
  for (float c : r.costs.as_array()) num(c);
  return s;
}

TEST(Engine, ResultsWithoutTextsAreThoseOfTheFullRun) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.dir);
    const Problem p = fixture_problem(f);
    Result with = engine::solve(p, {.texts = true});
    with.texts.reset();
    // The same const problem is solved twice, so the comparison also fails if the first solve
    // leaves something behind that changes the second.
    EXPECT_EQ(results_of(engine::solve(p)), results_of(with));
  }
}

TEST(Engine, ResultsMatchTheSummaryFile) {
  // The flexible example with two overlays: the summary's records hold the
  // values the result carries.
  const Fixture f{std::string(TOLVAN_FIXTURES) + "/e2e/flexible_two_overlays", "FX22.DAT"};
  const Result r = engine::solve(fixture_problem(f), {.texts = true});
  ASSERT_EQ(r.status, Status::Ok);
  const auto recs = split_records(r.texts->summary);
  ASSERT_GE(recs.size(), 4u);
  EXPECT_EQ(r.shape.name(), "flexible+flexible-overlays");
  ASSERT_EQ(r.overlays.size(), 2u);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%9.2f", static_cast<double>(r.layers[0].thickness));
  // Leading blanks and zeros are cut before the search, so 0.50 is looked for as ".50" and is
  // found whether or not the record prints the zero before the point. The search covers the whole
  // third record and does not check the column.
  EXPECT_NE(recs[2].find(std::string(buf).substr(std::string(buf).find_first_not_of(" 0"))), std::string::npos)
      << recs[2];
  // The sum must match exactly, without a tolerance: the second overlay starts in the very year,
  // fractions included, in which the first one ends.
  EXPECT_EQ(r.overlays[1].year_placed, r.overlays[0].year_placed + r.overlays[0].life);
}

// ------------------------------------------------------------ named inputs

// The input data file with `field` written into columns first..first+w-1 of
// record `rec`, the line padded with blanks when it is shorter.
std::string edited(const std::string& text, int rec, int first, const std::string& field) {
  auto recs = split_records(text);
  while (static_cast<int>(recs.size()) < rec) recs.emplace_back();
  // The reference is taken after the loop above has added records, because growing the vector
  // could move its elements and leave an earlier reference dangling. Records count from 1, the
  // vector from 0.
  std::string& r = recs[static_cast<std::size_t>(rec - 1)];
  const std::size_t at = static_cast<std::size_t>(first - 1);
  if (r.size() < at + field.size()) r.resize(at + field.size(), ' ');
  // As many characters are replaced as are written, so what follows the field keeps its columns. A
  // 5-character field at column 11 of a 4-character line first grows the line to 15, then fills
  // positions 10 to 14 counted from 0.
  r.replace(at, field.size(), field);
  return join_records(recs);
}

TEST(Engine, NamedInputsCoverEveryRecordOnce) {
  // Within a shape no two inputs share a column, and each input is found by
  // its own name, in upper or lower case.
  const engine::Shape shapes[] = {
      {engine::Pavement::Analysis},
      {engine::Pavement::Flexible, engine::OverlayKind::Flexible, true},
      {engine::Pavement::Flexible, engine::OverlayKind::Rigid},
      {engine::Pavement::Rigid, engine::OverlayKind::Flexible},
      {engine::Pavement::Rigid, engine::OverlayKind::Rigid}};
  for (const auto& shape : shapes) {
    // The map starts empty for each shape, since different shapes may use the same columns of a
    // record for different inputs.
    std::map<std::pair<int, int>, std::string_view> taken;
    for (const auto& n : engine::named_inputs()) {
      const int rec = engine::record_of(n, shape);
      // Record 0 means that the shape does not have this input, so it takes no columns.
      if (rec == 0) continue;
      for (int c = n.first_column; c < n.first_column + n.width; ++c) {
        // emplace does not replace an entry that is already there. `it` then points to the input
        // that took the column first, which lets the message name both.
        const auto [it, fresh] = taken.emplace(std::make_pair(rec, c), n.name);
        EXPECT_TRUE(fresh) << shape.name() << ": " << n.name << " and " << it->second << " share record "
                           << rec << " column " << c;
      }
    }
  }
  for (const auto& n : engine::named_inputs()) {
    // Addresses are compared, not names: find_input must return the entry of the named_inputs
    // table itself, not a copy. Other tests rely on this when they compare input pointers.
    EXPECT_EQ(engine::find_input(n.name), &n);
    std::string lower(n.name);
    // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
    // the cast to unsigned char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(engine::find_input(lower), &n);
  }
}

TEST(Engine, FieldTextHoldsTheValueInItsColumns) {
  const auto& reliab = *engine::find_input("RELIAB");
  const auto& esal = *engine::find_input("ESAL0");
  const auto& lanes = *engine::find_input("NLANES");
  struct Case {
    const engine::NamedInput& in;
    double value;
    const char* text;  // nullptr: does not fit
  } cases[] = {
      {reliab, 95, "   95"},      {reliab, 99.9, " 99.9"},   {reliab, 0.25, "  .25"},
      {reliab, -0.5, "  -.5"},    {reliab, 123.456, "123.5"}, {reliab, 99999, "99999"},
      {reliab, 123456, "123E3"},  {reliab, 0, "    0"},     {esal, 1.5e6, " 1500000"},
      {esal, 1e12, "    1E12"},   {lanes, 2, "    2"},      {lanes, 2.5, nullptr},
      // Wider than the columns: the most significant digits that fit, as
      // digits times a power of ten; a value held exactly as before.
      {reliab, 104999, "105E3"},  {reliab, -104999, " -1E5"}, {reliab, 1.5e6, "1.5E6"},
      {reliab, 0.000123, "12E-5"}, {reliab, 0.00012, "12E-5"}, {reliab, 0.0001, ".0001"},
      {reliab, 5.9055118, "5.906"}, {reliab, 12345.6, "12346"}, {reliab, 99999.7, "  1E5"},
      {esal, 123456789, "123457E3"}, {reliab, 1.23e12, "12E11"},
      {lanes, 123456, nullptr},   {reliab, 1e300, nullptr},  {reliab, std::nan(""), nullptr},
  };
  for (const Case& c : cases) {
    const auto t = engine::field_text(c.in, c.value);
    if (!c.text) {
      EXPECT_FALSE(t) << c.in.name << " " << c.value << " gave '" << t.value_or("") << "'";
    } else {
      EXPECT_EQ(t.value_or("<none>"), c.text) << c.in.name << " " << c.value;
    }
  }
}

TEST(Engine, FieldTextKeepsThreeDigitsOfAnyValueFiveColumnsCanHold) {
  // Random values from 0.01 to 10^10 (log-uniform) into five columns: read
  // back as TOLVAN1A reads them (blanks as zeros, a power after E), each is
  // within half a unit of its third significant digit, 0.5 %; and into ten
  // columns within 0.5 in 10^7. Plain digits alone lose the digits of a
  // value over 99999 (104999 was 1E5).
  const auto& five = *engine::find_input("RMOD(1)");
  const auto& ten = *engine::find_input("E(1)");
  Problem p = Problem::read(read_fixture(std::string(TOLVAN_EXAMPLES) + "/flexible/FLEX.DAT"), "FLEX.DAT");
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> power(-2, 10);
  for (int i = 0; i < 20000; ++i) {
    const double v = std::pow(10.0, power(rng));
    for (const auto* n : {&five, &ten}) {
      const auto t = engine::field_text(*n, v);
      ASSERT_TRUE(t) << v;
      ASSERT_EQ(t->size(), static_cast<std::size_t>(n->width));
      p.set(n->name, v);  // written into its columns and read as TOLVAN1A reads them
      const double back = p.value(n->name);
      const double bound = n == &five ? 0.005 : 5e-7;
      EXPECT_LE(std::fabs(back - v) / v, bound * (1 + 1e-6)) << v << " as '" << *t << "'";
    }
  }
}

TEST(Engine, SetByNameGivesWhatTheEditedFileGives) {
  // Random fields of random fixtures set to random values within their
  // typical ranges; each problem is solved with texts and compared with the
  // file edited in those columns, read and solved anew.
  std::mt19937 rng(12345);
  const auto all = fixtures();
  int compared = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const Fixture& f = all[rng() % all.size()];
    Problem p = fixture_problem(f);
    // `text` is the test's own copy of the file. It is edited by columns alongside the calls to
    // set, and the two must agree after each change.
    std::string text = p.text();
    std::vector<const engine::NamedInput*> numeric;
    for (const auto& n : engine::named_inputs())
      if ((n.kind == engine::Kind::Real || n.kind == engine::Kind::Integer) && p.record_of(n) > 0)
        numeric.push_back(&n);
    const int changes = 1 + static_cast<int>(rng() % 3);
    for (int c = 0; c < changes; ++c) {
      const auto& n = *numeric[rng() % numeric.size()];
      const int rec = p.record_of(n);
      const auto recs = split_records(p.text());
      // The test's own edit pads a short line with blanks, which would turn
      // a number the line's end cuts short into another: keep to lines that
      // hold the field.
      if (static_cast<int>(recs[static_cast<std::size_t>(rec - 1)].size()) < n.first_column + n.width - 1) continue;
      double v = std::uniform_real_distribution<double>(n.typical_low, n.typical_high)(rng);
      // An integer field refuses a number with a fraction, so the random value is rounded before
      // its text is made.
      if (n.kind == engine::Kind::Integer) v = std::round(v);
      const auto t = engine::field_text(n, v);
      ASSERT_TRUE(t) << n.name << " " << v;
      p.set(n.name, v);
      text = edited(text, rec, n.first_column, *t);
      // The whole text is compared, not just the field, so a set that disturbs another column,
      // record or line end fails at once and names the input.
      ASSERT_EQ(p.text(), text) << n.name;
    }
    // q knows nothing of the changes and gets everything from the text. A difference between a and
    // b therefore means that p, after its changes, holds something other than what its own text
    // says.
    const Problem q = Problem::read(text, f.input);
    const Result a = engine::solve(p, {.texts = true});
    const Result b = engine::solve(q, {.texts = true});
    ASSERT_TRUE(a.texts && b.texts);
    EXPECT_TRUE(same_bytes(b.texts->report, a.texts->report)) << f.dir;
    EXPECT_TRUE(same_bytes(b.texts->summary, a.texts->summary)) << f.dir;
    EXPECT_TRUE(same_bytes(b.texts->trace, a.texts->trace)) << f.dir;
    EXPECT_EQ(results_of(engine::solve(p)), results_of(engine::solve(q)));
    ++compared;
  }
  EXPECT_GT(compared, 300);
}

TEST(Engine, SetAllLeavesWhatTheChangesOneByOneLeave) {
  // Random numbers, codes and texts of random fixtures, codes and periods
  // among them (which move the records after them), also on problems that
  // do not read; and a list whose last change cannot be made.
  std::mt19937 rng(4242);
  const auto all = fixtures();
  const char codes[] = "ARSXF ";
  int compared = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const Fixture& f = all[rng() % all.size()];
    Problem one = fixture_problem(f);
    if (trial % 5 == 0 && one.record_of(*engine::find_input("CODE(4)")) > 0) one.set_text("CODE(4)", "S");
    // The copy is taken after the code above may have been set, so that both ways of applying the
    // changes start from the same text.
    Problem base = one;
    std::vector<Problem::Change> changes;
    const int count = 1 + static_cast<int>(rng() % 5);
    for (int c = 0; c < count; ++c) {
      // The list is built anew for each change from `one` as it now stands, because an earlier
      // code or period may have added inputs to the problem or removed them.
      std::vector<const engine::NamedInput*> open;
      for (const auto& n : engine::named_inputs())
        if (one.record_of(n) > 0) open.push_back(&n);
      const auto& n = *open[rng() % open.size()];
      // A change holds either a number or a text: while `value` is empty, `text` is what gets set.
      Problem::Change ch{std::string(n.name), std::nullopt, ""};
      // The remainder by 6 reaches the five letters and the blank, but not the null character that
      // ends the array.
      if (n.kind == engine::Kind::Code) ch.text = std::string(1, codes[rng() % 6]);
      else if (n.kind == engine::Kind::Text) ch.text = "T" + std::to_string(rng() % 100);
      else if (n.name == std::string_view("PERIOD") || n.name == std::string_view("PPFIP"))
        ch.value = 5 + static_cast<int>(rng() % 40);
      else if (n.kind == engine::Kind::Integer) ch.value = 1 + static_cast<int>(rng() % 4);
      else ch.value = std::round(std::uniform_real_distribution<double>(n.typical_low, n.typical_high)(rng) * 100) / 100;
      // A number without a field text would make set throw, so it is dropped before either problem
      // sees it. If all are dropped, the list is empty and set_all must leave the problem as it
      // is.
      if (ch.value && !engine::field_text(n, *ch.value)) continue;
      // The change is applied at once, so that the next one is drawn from the inputs the problem
      // has after it.
      if (ch.value) one.set(ch.name, *ch.value);
      else one.set_text(ch.name, ch.text);
      changes.push_back(ch);
    }
    Problem all_at_once = base;
    all_at_once.set_all(changes);
    SCOPED_TRACE(f.dir + " trial " + std::to_string(trial));
    ASSERT_EQ(all_at_once.text(), one.text());
    ASSERT_EQ(all_at_once.ok(), one.ok());
    EXPECT_EQ(all_at_once.shape().name(), one.shape().name());
    if (!one.ok()) {
      // The failure is looked at only for a problem that did not read. Solving such a problem is
      // allowed as well, and the comparison below covers its status and message.
      EXPECT_EQ(all_at_once.read_failure()->message, one.read_failure()->message);
    }
    EXPECT_EQ(results_of(engine::solve(all_at_once)), results_of(engine::solve(one)));
    ++compared;

    changes.push_back({"PROBNO", std::nullopt, "LONGER THAN SIX"});  // does not fit its columns
    Problem unchanged = base;
    EXPECT_THROW(unchanged.set_all(changes), engine::InputError);
    // The earlier changes in the list are valid on their own, yet none of them may remain once the
    // last has thrown: set_all applies the whole list or nothing.
    EXPECT_EQ(unchanged.text(), base.text());
  }
  EXPECT_EQ(compared, 300);
}

TEST(Engine, FieldsTakenAreWhereTheReaderTakesThem) {
  const Fixture rr{std::string(TOLVAN_FIXTURES) + "/e2e/rigid_rigid_overlay", ""};
  std::string name = read_fixture(rr.dir + "/TOLVAN1N.DAT");
  name = name.substr(0, name.find_first_of(" \r\n"));
  auto recs = split_records(read_fixture(rr.dir + "/" + name));
  // A comma after the growth rate moves every later field of record 10.
  recs[9] = "  20.  4.5  3, S 900000.  50.  80.  .35";
  const Problem p = Problem::read(join_records(recs), name);
  ASSERT_EQ(p.shape().name(), "rigid+rigid-overlay");
  const auto traffic = p.fields_taken(10);
  // Each field becomes a short text, with "-" for columns that belong to no input and a final
  // comma where a comma ended the field. One comparison then shows the whole record when it fails.
  std::vector<std::string> got;
  for (const auto& t : traffic)
    got.push_back((t.input ? std::string(t.input->name) : std::string("-")) + " " + std::to_string(t.first_column) +
                  "-" + std::to_string(t.last_column) + (t.comma ? "," : ""));
  // The comma in column 14 ends GROWTH there, so the skipped column is 15, the code letter S is
  // taken from column 16, and the eight columns of ESAL0 are 17 to 24.
  EXPECT_EQ(got, (std::vector<std::string>{"PPRIP 1-5", "PIRIP 6-10", "GROWTH 11-14,", "- 15-15", "CODE(4) 16-16",
                                           "ESAL0 17-24", "DDF 25-29", "LDF 30-34", "SORIP 35-39"}));
  // The rigid overlay record skips columns 1-5: the skipped columns come
  // first, then the fields from column 6.
  const auto overlay = p.fields_taken(16);
  // The size is asserted first because the next lines index the first two fields.
  ASSERT_GE(overlay.size(), 2u);
  EXPECT_EQ(overlay[0].input, nullptr);
  EXPECT_EQ(overlay[0].first_column, 1);
  EXPECT_EQ(overlay[1].input, engine::find_input("PIROV"));
  EXPECT_EQ(overlay[1].first_column, 6);
  // Records the problem does not need have no fields.
  EXPECT_TRUE(p.fields_taken(18).empty());
  EXPECT_TRUE(p.fields_taken(0).empty());
  // The code letters and what they mean.
  const auto& c3 = engine::find_input("CODE(3)")->code;
  EXPECT_EQ(c3.letter, 'R');
  EXPECT_EQ(c3.meaning, "a rigid overlay");
  // Letter 0 marks an input that has no code letter.
  EXPECT_EQ(engine::find_input("RELIAB")->code.letter, 0);
}

TEST(Engine, SetByNameAgreesWithTheRealProgram) {
  // A few edited problems run through TOLVAN1A itself.
  std::mt19937 rng(777);
  const auto all = fixtures();
  const char* names[] = {"RELIAB", "ESAL0", "GROWTH", "DISRAT", "RMOD(1)", "PERIOD"};
  for (int trial = 0; trial < 12; ++trial) {
    const Fixture& f = all[rng() % all.size()];
    Problem p = fixture_problem(f);
    // Twelve trials over six names use each name twice, on fixtures drawn at random.
    const engine::NamedInput& n = *engine::find_input(names[trial % 6]);
    // An input that the drawn fixture does not have cannot be set, so that trial is skipped.
    if (p.record_of(n) == 0) continue;
    p.set(n.name, std::uniform_real_distribution<double>(n.typical_low, n.typical_high)(rng));
    const Result r = engine::solve(p, {.texts = true});
    // The name file tells the program which input to read, here P.DAT whatever name the problem
    // was read under. The console text is not compared in this test.
    const RunResult run = run_program({{"TOLVAN1N.DAT", "P.DAT\r\n"}, {"P.DAT", p.text()}});
    SCOPED_TRACE(f.dir + " " + std::string(n.name));
    EXPECT_EQ(run.status, r.texts->exit_status);
    EXPECT_TRUE(same_bytes(*run.file("TOLVAN1P.DAT"), r.texts->report));
    EXPECT_TRUE(same_bytes(*run.file("TOLVAN1S.DAT"), r.texts->summary));
    EXPECT_TRUE(same_bytes(*run.file("TOLVAN1X.DAT"), r.texts->trace));
  }
}

TEST(Engine, ANumberCutShortByTheLineEndReadsTheSameWhenTheLineGrows) {
  // Record 4 ends after "  20" inside the period's field: reading it gives
  // 20, and so must the problem after a later field of the line is set.
  auto recs = split_records(read_fixture("e2e/flexible_five_layers/FX05.DAT"));
  recs[3] = "  20";
  Problem p = Problem::read(join_records(recs), "CUT.DAT");
  ASSERT_EQ(p.value("PERIOD"), 20);
  p.set("LANEW", 12);
  EXPECT_EQ(p.value("PERIOD"), 20);
  EXPECT_EQ(p.value("LANEW"), 12);
  // PERIOD has columns 1 to 5, and the old line stopped at column 4. Blanks added behind "  20"
  // would become part of the field and change the number, so set first moves the 20 to the field's
  // end, giving "   20".
  EXPECT_EQ(split_records(p.text())[3], "   20             12");
}

TEST(Engine, InputErrorsNameTheInputAndLeaveTheProblemAsItWas) {
  Problem p = fixture_problem({std::string(TOLVAN_FIXTURES) + "/e2e/flexible_five_layers", "FX05.DAT"});
  const std::string before = p.text();
  struct Case {
    const char* name;
    double value;
    const char* says;
  } cases[] = {
      {"NOSUCH", 1, "there is no input named NOSUCH"},
      {"THSB", 4, "THSB is not part of this problem (flexible)"},
      {"PPFOV1", 10, "PPFOV1 is not part of this problem"},
      {"RELIAB", 1e40, "RELIAB = 1e+40 does not fit columns 1-5 of record 8"},
      {"NLANES", 2.5, "NLANES = 2.5 does not fit columns 11-15 of record 4 as a whole number"},
      {"LAYDES(1)", 1, "LAYDES(1) is a text"},
  };
  for (const Case& c : cases) {
    try {
      p.set(c.name, c.value);
      ADD_FAILURE() << c.name << " was set";
    } catch (const engine::InputError& e) {
      // Only a part of the message is required, so the words around it may change without breaking
      // the test.
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // The text has 12 characters and the field 11, as the padded value read back below shows. A text
  // that is too long is refused, not cut.
  EXPECT_THROW(p.set_text("LAYDES(1)", "TWELVE CHARS"), engine::InputError);
  // A line break inside a text would split the record in two and shift all records after it.
  EXPECT_THROW(p.set_text("TITLE(1)", "A\r\nB"), engine::InputError);
  // One comparison after all the refused changes is enough, since a trace left by any of them
  // would still be in the text.
  EXPECT_EQ(p.text(), before);
  p.set_text("LAYDES(1)", "AC SURFACE");
  EXPECT_EQ(p.text_of("LAYDES(1)"), "AC SURFACE ");
}

TEST(Engine, APeriodChangeChangesTheShapeAndTheRecordsNeeded) {
  Problem p = fixture_problem({std::string(TOLVAN_FIXTURES) + "/e2e/flexible_two_overlays", "FX22.DAT"});
  ASSERT_EQ(p.shape().name(), "flexible+flexible-overlays");
  EXPECT_EQ(p.records_needed(), 19);
  const double period = p.value("PERIOD");
  // An initial pavement that lasts the whole analysis period needs no overlay, so the shape loses
  // its overlays and three records fewer are needed, 16 in place of 19.
  p.set("PPFIP", period);
  EXPECT_EQ(p.shape().name(), "flexible");
  EXPECT_EQ(p.records_needed(), 16);
  EXPECT_EQ(engine::solve(p).overlays.size(), 0u);

  // The other way: a problem without overlay records whose initial period
  // is made shorter than the analysis period now misses records, and fails
  // as TOLVAN1A fails on that file.
  Problem q = fixture_problem({std::string(TOLVAN_FIXTURES) + "/e2e/flexible_five_layers", "FX05.DAT"});
  q.set("PPFIP", q.value("PERIOD") - 5);
  // Setting the value itself succeeds. The missing records show up as a failure to read that the
  // problem carries, not as an exception from set.
  ASSERT_FALSE(q.ok());
  EXPECT_EQ(q.read_failure()->code, engine::ReadFailureCode::EndOfFile);
  const Result r = engine::solve(q, {.texts = true});
  EXPECT_EQ(r.status, Status::ReadFailure);
  // The file keeps the name FX05.DAT under which q was read, as the console text is compared here
  // too.
  const RunResult run = run_program({{"TOLVAN1N.DAT", "FX05.DAT\r\n"}, {"FX05.DAT", q.text()}});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(same_bytes(run.console, r.texts->console));
  EXPECT_TRUE(same_bytes(*run.file("TOLVAN1P.DAT"), r.texts->report));
}

TEST(Engine, FailuresAreValues) {
  Problem p = fixture_problem({std::string(TOLVAN_FIXTURES) + "/e2e/flexible_five_layers", "FX05.DAT"});
  // The value fits its columns, so set accepts it. The failure comes from the design step during
  // solve and is returned in the result, not thrown.
  p.set("RELIAB", 100);
  const Result r = engine::solve(p);
  ASSERT_EQ(r.status, Status::DesignFailure);
  ASSERT_TRUE(r.design_failure);
  EXPECT_EQ(r.design_failure->step, "ZRCALC");
  EXPECT_EQ(r.design_failure->caller, "FLXDES");
  EXPECT_EQ(r.design_failure->quantity, "R");
  EXPECT_EQ(r.message, r.design_failure->message);
  EXPECT_NE(r.message.find("? Error: Design error in ZRCALC, called by FLXDES"), std::string::npos);

  // The fourth record has the letter O where a zero belongs. The failure gives the whole field,
  // columns 1 to 5, and not just the column of the bad letter.
  const Problem bad = Problem::read("P1\r\nT\r\nT\r\n  2O.\r\n", "BAD.DAT");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.read_failure()->code, engine::ReadFailureCode::BadReal);
  EXPECT_EQ(bad.read_failure()->record, 4);
  EXPECT_EQ(bad.read_failure()->first_column, 1);
  EXPECT_EQ(bad.read_failure()->last_column, 5);
  EXPECT_EQ(engine::solve(bad).status, Status::ReadFailure);
}

TEST(Engine, OverflowingResultsAreNamed) {
  // A shoulder width of 99999 ft beside one lane of 1 ft prices shoulders
  // beyond the summary's F8.2.
  Problem p = fixture_problem({std::string(TOLVAN_FIXTURES) + "/e2e/flexible_five_layers", "FX05.DAT"});
  // The shoulder cost grows with the shoulder width over the width of the lanes, here 99999 / (1 x
  // 1). F8.2 has room for at most 99999.99, and Fortran fills a field that is too narrow with
  // asterisks.
  p.set("SHLDW", 99999);
  p.set("NLANES", 1);
  p.set("LANEW", 1);
  const Result r = engine::solve(p, {.texts = true});
  // A result too wide for its column is no failure: the solve ends with Ok and reports the value
  // in `overflowing`.
  ASSERT_EQ(r.status, Status::Ok) << r.message;
  ASSERT_FALSE(r.overflowing.empty());
  // rfind from position 0 can match only at the very start, so this checks that the entry begins
  // with CCIP.
  EXPECT_EQ(r.overflowing.front().rfind("CCIP (", 0), 0u) << r.overflowing.front();
  EXPECT_NE(r.texts->summary.find("********"), std::string::npos);
}

TEST(Engine, ThreadsSolveDifferentProblemsAtOnce) {
  std::vector<Problem> problems;
  for (const Fixture& f : fixtures()) {
    for (int i = 0; i < 8; ++i) {
      Problem p = fixture_problem(f);
      // Rates of 1 to 8 percent make the eight copies of a fixture differ, so a result that slips
      // from one thread into another does not go unnoticed.
      p.set("DISRAT", 1 + i);
      problems.push_back(std::move(p));
    }
  }
  // `parallel` gets its full size before the threads start. Each thread writes only its own
  // elements and the vector is not resized, so no lock is needed.
  std::vector<std::string> serial, parallel(problems.size());
  for (const Problem& p : problems) {
    Result r = engine::solve(p, {.texts = true});
    serial.push_back(results_of(r) + r.texts->report + r.texts->trace);
  }
  std::vector<std::jthread> threads;
  for (unsigned t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // Thread t takes the problems t, t + 8, t + 16 and so on. With eight problems to a fixture,
      // the threads work on the same fixtures side by side, each at its own discount rate.
      for (std::size_t i = t; i < problems.size(); i += 8) {
        for (int rep = 0; rep < 3; ++rep) {
          // Rounds 0 and 2 ask for texts and round 1 does not. The stored text is thus from round
          // 2, after a solve without texts on the same thread.
          Result r = engine::solve(problems[i], {.texts = rep % 2 == 0});
          if (r.texts) parallel[i] = results_of(r) + r.texts->report + r.texts->trace;
        }
      }
    });
  // Destroying a jthread joins it, so clearing the vector waits for all the threads. `parallel`
  // must not be read before that.
  threads.clear();
  EXPECT_EQ(serial, parallel);
}

TEST(Engine, VisibleTextShowsControlAndNonAsciiBytesAsTheMessagesDo) {
  // A control byte is shown as ^ and the character 64 above it: tab is 9 and gives I, 73. Byte 127
  // is ^?, and bytes beyond ASCII appear in hexadecimal. The null needs an explicit length, as a
  // literal alone would end there. The last literal is split because the E of EX would otherwise
  // be read as another digit of \xBF.
  const std::pair<std::string, std::string> cases[] = {
      {"FLEX.DAT", "FLEX.DAT"},
      {"A\tB\r\n", "A^IB^M^J"},
      {std::string("\0", 1) + "\x1b\x7f", "^@^[^?"},
      {"\xEF\xBB\xBF" "EX-F1", "<EF><BB><BF>EX-F1"},
      {"", ""},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(engine::visible_text(text), shown) << shown;
}

}  // namespace
}  // namespace tolvan::testing
