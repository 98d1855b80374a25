// tolvan check through the built program: the examples and fixtures with the
// warnings they truly have, one small broken file per warning (each warning
// naming its record, columns and field), TOLVAN1A's own message when it
// stops reading (compared with the real program), the record listing, and
// the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "app/companion_support.h"
#include "support/run_program.h"
#include "tolvan/engine.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

std::string example(const std::string& rel) { return slurp(fs::path(TOLVAN_EXAMPLES) / rel); }

// The text with record `rec` (from 1) changed by `edit`.
template <class Edit>
std::string with_record(const std::string& text, int rec, Edit edit) {
  auto recs = split_records(text);
  edit(recs.at(static_cast<std::size_t>(rec - 1)));
  return join_records(recs);
}

// Writes `s` into a record from column `col` on (the record grows if need be).
std::string put(const std::string& text, int rec, int col, const std::string& s) {
  return with_record(text, rec, [&](std::string& r) {
    const std::size_t at = static_cast<std::size_t>(col - 1);
    if (r.size() < at + s.size()) r.resize(at + s.size(), ' ');
    r.replace(at, s.size(), s);
  });
}

// The text with the CR of record `rec`'s line end taken out.
std::string lf_after(const std::string& text, int rec) {
  std::size_t at = 0;
  for (int i = 0; i < rec; ++i) at = text.find("\r\n", i == 0 ? 0 : at + 2);
  std::string t = text;
  t.erase(at, 1);
  return t;
}

std::string first_records(const std::string& text, std::size_t n) { return join_records(split_records(text), n); }

Tolvan check(const Scratch& s, const std::string& name, const std::string& text,
             std::vector<std::string> more = {}) {
  spit(s / name, text);
  std::vector<std::string> args = {"check", name};
  args.insert(args.end(), more.begin(), more.end());
  return tolvan(s.dir(), args);
}

// The warning lines of standard error, without the file name in front.
std::vector<std::string> warnings(const Tolvan& t, const std::string& name) {
  std::vector<std::string> v;
  for (const std::string& l : lines_of(t.err)) {
    const std::string head = name + ": warning ";
    if (l.rfind(head, 0) != 0) continue;
    v.push_back(l.substr(l.find(": ", head.size()) + 2));
  }
  return v;
}

// TOLVAN1A's failure lines on its console: without the start message, empty
// lines and line ends.
std::vector<std::string> failure_lines(const std::string& console) {
  std::vector<std::string> v;
  for (std::string l : lines_of(console)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty() || l.find("Analysis Program Running") != std::string::npos) continue;
    v.push_back(l);
  }
  return v;
}

TEST(Check, EveryExampleAndFixtureChecksWithTheWarningsItTrulyHas) {
  // Found by reading each file: the analysis fixture goes on after record 7
  // on purpose, FX22 leaves seasons 9-12 blank and has three more in record
  // 6, the echo fixture of a flexible overlay gives layer 4 a coefficient
  // under a layer 3 without one, and that of a rigid overlay writes its
  // growth code in lower case.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"AN01.DAT", {"records 8-9: these records are not read: this problem (analysis only) needs 7 records"}},
      {"FX22.DAT",
       {"record 6, columns 1-15, RMOD(13) to RMOD(15): these seasons are not used: the season list ends at "
        "RMOD(9) (record 5, columns 41-45), which is blank and reads 0"}},
      {"flexible_overlay.dat",
       {"record 14, columns 21-25, ACOEF(4): layer 4 has a layer coefficient but is not part of the pavement: "
        "the layers end at layer 2, since ACOEF(3) is not positive"}},
      {"rigid_overlay.dat",
       {"record 10, column 17, CODE(4): \"s\" is lower case and counts as not \"S\", so TOLVAN1A reads compound "
        "growth; write \"S\" for simple growth"}},
  };
  std::vector<fs::path> files;
  for (const Sample& x : sample_inputs()) files.push_back(x.path);
  for (const auto& e : fs::directory_iterator(fs::path(TOLVAN_FIXTURES) / "input"))
    if (e.path().extension() == ".dat") files.push_back(e.path());
  ASSERT_GE(files.size(), 21u);
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.string());
    const Tolvan t = tolvan(f.parent_path(), {"check", f.filename().string()});
    const std::string name = f.filename().string();
    const auto it = expected.find(name);
    const auto w = warnings(t, name);
    if (it == expected.end()) {
      EXPECT_EQ(t.status, 0) << t.err;
      EXPECT_TRUE(w.empty()) << t.err;
      EXPECT_NE(t.err.find(name + ": no warnings"), std::string::npos) << t.err;
    } else {
      EXPECT_EQ(t.status, 3) << t.err;
      ASSERT_EQ(w.size(), it->second.size()) << t.err;
      for (std::size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i].rfind(it->second[i], 0), 0u) << w[i];
    }
    // Every record present is listed under its ruler.
    const auto recs = split_records(slurp(f));
    for (std::size_t r = 1; r <= recs.size(); ++r)
      EXPECT_NE(t.out.find("\nrecord " + std::to_string(r) + ": "), std::string::npos) << "record " << r;
    EXPECT_EQ(t.out.find("\nrecord " + std::to_string(recs.size() + 1) + ": "), std::string::npos);
  }
}

TEST(Check, ValuesAtTheEndsOfTheirTypicalRangesAddNoWarning) {
  // Every example and fixture with each input in use set to the low and the
  // high end of its typical range: the ends belong to the range, so each
  // gets the warnings of the file it was made from and no other.
  Scratch s;
  std::vector<std::string> args = {"check", "-q"};
  std::map<std::string, std::string> base_of;  // made file -> file it was made from
  for (const Sample& x : sample_inputs()) {
    const engine::Problem p = engine::Problem::read(slurp(x.path), x.name);
    spit(s / x.name, p.text());
    args.push_back(x.name);
    int i = 0;
    for (const engine::NamedInput& n : engine::named_inputs()) {
      const std::string_view nm = n.name;
      if (p.record_of(n) == 0 || !(n.typical_high > n.typical_low)) continue;
      if (nm == "PERIOD" || nm == "PPFIP" || nm == "PPRIP" || nm == "PPFOV1") continue;  // the shape stays
      if (nm.substr(0, 4) == "RMOD" && p.value(nm) <= 0) continue;   // the season list stays
      if (nm.substr(0, 5) == "ACOEF" && p.value(nm) <= 0) continue;  // the layers stay
      for (double v : {n.typical_low, n.typical_high}) {
        engine::Problem q = p;
        q.set(n.name, v);
        char buf[32];
        std::snprintf(buf, sizeof buf, "V%zu-%d.DAT", args.size(), i++);
        const std::string name = buf;
        spit(s / name, q.text());
        args.push_back(name);
        base_of[name] = x.name;
      }
    }
  }
  ASSERT_GT(base_of.size(), 500u);
  const Tolvan t = tolvan(s.dir(), args);
  std::map<std::string, std::vector<std::string>> found;  // file -> its warnings
  for (const std::string& l : lines_of(t.err)) {
    const auto at = l.find(": warning ");
    if (at != std::string::npos) found[l.substr(0, at)].push_back(l.substr(l.find(": ", at + 10) + 2));
  }
  for (const auto& [name, base] : base_of) {
    SCOPED_TRACE(name + " from " + base);
    EXPECT_EQ(found[name], found[base]);
  }
}

// One broken file per warning: its exit status and the first warning, which
// names the record, the columns and the field.
struct Broken {
  const char* what;
  std::string text;
  int status;
  std::string warning;      // the start of the warning line
  std::string listed = "";  // the listing's line of the field marked with the warning
};

std::vector<Broken> broken_files() {
  const std::string flex = example("flexible/FLEX.DAT");
  const std::string flexov = example("flexible-overlay/FLEXOV.DAT");
  const std::string rigid = example("rigid/RIGID.DAT");
  const std::string analysis = example("analysis/ANALYSIS.DAT");
  std::string lf = flex;
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  return {
      {"LF line ends", lf, 3,
       "records 1-16: the lines end in LF alone, and records end with CR LF: TOLVAN1A stops on them (\"? Error: "
       "Data format error in file P.DAT\", \"Error Code 1273, Status 000E\"); `tolvan run` (and this check) read "
       "each LF as CR LF. Convert the file for TOLVAN1A, e.g. with unix2dos P.DAT"},
      {"a real left-justified", put(flex, 10, 18, "1000000 "), 3,
       "record 10, columns 18-25, ESAL0: ESAL0 reads 10000000, not 1000000: the blank after the number reads as a "
       "zero in a line that goes on; right-justify it (columns 19-25) or end it with a decimal point to read "
       "1000000",
       "  ESAL0      18-25   \"1000000 \"  10000000"},
      {"an integer left-justified", put(flex, 4, 11, "2    "), 3,
       "record 4, columns 11-15, NLANES: NLANES reads 20000, not 2: the blanks after the number read as zeros in "
       "a line that goes on; right-justify it (column 15) to read 2"},
      {"a blank before a comma", with_record(flex, 4, [](std::string& r) { r = "20,5.,2 ,12,10"; }), 3,
       "record 4, columns 7-9, NLANES: NLANES reads 20, not 2: the blank after the number reads as a zero in a "
       "line that goes on; right-justify it (column 8) to read 2"},
      {"a tab in a number", put(flex, 8, 1, " \t95."), 3,
       "record 8, columns 1-5, RELIAB: a tab in column 2 reads as the digit 0"},
      {"a tab in a text", put(flex, 11, 1, "ASPH\tCONC  "), 3,
       "record 11, columns 1-11, LAYDES(1): a tab in column 5 is one column each to TOLVAN1A"},
      {"a byte-order mark", "\xEF\xBB\xBF" + flex, 3,
       "record 1, columns 1-3, PROBNO: the file begins with a UTF-8 byte-order mark (<EF><BB><BF>); TOLVAN1A "
       "reads its three bytes as columns 1-3, so the problem number reads \"<EF><BB><BF>EX-\" and loses \"F1\"",
       "  PROBNO     1-6     \"<EF><BB><BF>EX-\""},
      {"a lower-case pavement code", put(rigid, 9, 1, "r"), 1,
       "record 9, column 1, CODE(2): \"r\" is lower case and counts as not \"R\", so TOLVAN1A reads a flexible "
       "initial pavement; write \"R\" for a rigid initial pavement"},
      {"a lower-case overlay option", put(flexov, 17, 2, "x"), 3,
       "record 17, column 2, CODE(5): \"x\" is lower case and counts as not \"X\""},
      {"a lower-case analysis code", put(analysis, 7, 1, "a"), 1,
       "record 7, column 1, CODE(1): \"a\" is lower case and counts as not \"A\", so TOLVAN1A reads a full problem; "
       "write \"A\" for an analysis only"},
      {"a reliability out of range", put(flex, 8, 1, " 150."), 3,
       "record 8, columns 1-5, RELIAB: 150 percent is outside the typical range of the desired level of "
       "reliability, 50 to 99.9 percent"},
      {"an overlay coefficient out of range", put(flexov, 18, 26, "  .9 "), 3,
       "record 18, columns 26-30, AOV: 0.9 is outside the typical range of the layer coefficient of the overlay "
       "material, 0.2 to 0.5"},
      {"a layer below the pavement", put(flex, 12, 21, "   0."), 3,
       "record 13, columns 21-25, ACOEF(3): layer 3 has a layer coefficient but is not part of the pavement: the "
       "layers end at layer 1, since ACOEF(2) is not positive"},
      {"seasons after the end of the list", put(flex, 5, 1, " 5000     "), 3,
       "record 5, columns 11-60, RMOD(3) to RMOD(12): these seasons are not used: the season list ends at RMOD(2) "
       "(record 5, columns 6-10), which is blank and reads 0"},
      {"records after the last one needed", flex + "F\r\n   6.  4.2  .45ASPH CONC   .44  1.5\r\n", 3,
       "records 17-18: these records are not read: this problem (flexible, no overlay) needs 16 records, and PPFIP "
       "= 20 is not shorter than PERIOD = 20, so no overlay records follow"},
      {"a layer record missing", first_records(flex, 13), 1,
       "record 14, columns 1-50, LAYDES(4) to SALV(4): this record (flexible layer 4) is missing: this "
       "problem (flexible, no overlay) needs 16 records and the file holds 13"},
      {"the overlay records missing", first_records(flexov, 16), 1,
       "record 17, columns 1-2, CODE(3) to CODE(5): this record (overlay code) is missing: this problem "
       "(flexible with an overlay) needs 19 records and the file holds 16; PPFIP = 10 is shorter than "
       "PERIOD = 20"},
      {"a line feed inside a record", lf_after(flex, 5), 1,
       "record 5, column 61, columns not read: a line feed without a carriage return in column 61 does not end "
       "the record"},
      {"a title line missing", first_records(flex, 2), 1,
       "record 3, columns 1-60, TITLE(2): this record (identification: title line 2) is missing: every problem "
       "has records 1 to 7 at least; the file holds 2. Add it"},
      {"a design record missing", first_records(flex, 9), 1,
       "record 10, columns 1-40, PPFIP to SOFIP: this record (traffic and performance) is missing: a flexible "
       "problem needs 16 records at least; the file holds 9. Add it"},
      {"code 26 before the end", put(flex, 16, 51, "\x1a") + "NOTES\r\n", 3,
       "record 16, column 51: code 26 (Ctrl-Z) ends the file for TOLVAN1A: the 9 bytes after it are never read"},
      {"a number that blanks make too large", put(flex, 10, 18, "1.5E6   "), 1,
       "record 10, columns 18-25, ESAL0: \"1.5E6\" followed by blanks is not a number TOLVAN1A can read: the "
       "blanks after the number read as zeros in a line that goes on; right-justify it (columns 21-25) to read "
       "1500000"},
  };
}

TEST(Check, EachBrokenFileGetsItsWarningNamingRecordColumnsAndField) {
  for (const Broken& b : broken_files()) {
    SCOPED_TRACE(b.what);
    Scratch s;
    const Tolvan t = check(s, "P.DAT", b.text);
    EXPECT_EQ(t.status, b.status) << t.err;
    const auto w = warnings(t, "P.DAT");
    ASSERT_FALSE(w.empty()) << t.err;
    EXPECT_EQ(w[0].substr(0, b.warning.size()), b.warning) << t.err;
    if (!b.listed.empty()) {
      bool found = false;
      for (const std::string& l : lines_of(t.out))
        if (l.rfind(b.listed, 0) == 0) {
          found = true;
          EXPECT_NE(l.find("[warning 1]"), std::string::npos) << l;
        }
      EXPECT_TRUE(found) << t.out;
    }
  }
}

TEST(Check, AReadFailureGivesExit1AndExactlyTolvan1asMessage) {
  const std::string flex = example("flexible/FLEX.DAT");
  const std::string flexov = example("flexible-overlay/FLEXOV.DAT");
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"letter O for zero", put(flex, 10, 18, " 5OOOOO.")},
      {"integer with a point", put(flex, 4, 11, "   2.")},
      {"line too long", put(flex, 8, 1, std::string(140, ' '))},
      {"overlay records missing", first_records(flexov, 16)},
      {"blanks after an exponent", put(flex, 10, 18, "1.5E6   ")},
      {"lower-case analysis code", put(example("analysis/ANALYSIS.DAT"), 7, 1, "a")},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    const RunResult ref = run_program({{"TOLVAN1N.DAT", "BAD.DAT\r\n"}, {"BAD.DAT", text}});
    ASSERT_EQ(ref.status, 1) << ref.console;
    const auto expected = failure_lines(ref.console);
    ASSERT_GE(expected.size(), 3u);
    Scratch s;
    const Tolvan t = check(s, "BAD.DAT", text);
    EXPECT_EQ(t.status, 1) << t.err;
    const auto err = lines_of(t.err);
    const auto at = std::find(err.begin(), err.end(), "BAD.DAT: TOLVAN1A stops reading it with this message:");
    ASSERT_NE(at, err.end()) << t.err;
    const std::vector<std::string> got(at + 1, at + 1 + std::min<std::ptrdiff_t>(err.end() - at - 1,
                                                                                  expected.size()));
    EXPECT_EQ(got, expected) << t.err;
  }
}

TEST(Check, RecordsFarPastTheLastNeededAreCountedNotListed) {
  // Thousands of blank records after the last: a few listed, the rest said
  // in one line, the listing a small fraction of the file.
  Scratch s;
  std::string text = slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT");
  for (int i = 0; i < 20000; ++i) text += std::string(78, ' ') + "\r\n";
  const Tolvan t = check(s, "C.DAT", text);
  EXPECT_EQ(t.status, 3) << t.err;
  EXPECT_NE(t.out.find("\nrecord 19: not read"), std::string::npos);
  EXPECT_EQ(t.out.find("\nrecord 20:"), std::string::npos);
  EXPECT_NE(t.out.find("\nrecords 20 to 20016: not read and not listed (19997 records past the 16 the problem "
                       "needs and the 3 listed after them)\n"),
            std::string::npos)
      << t.out.substr(t.out.size() > 400 ? t.out.size() - 400 : 0);
  EXPECT_LT(t.out.size(), text.size() / 50);
}

TEST(Check, TheListingShowsEachFieldWhereItIsRead) {
  Scratch s;
  // Written by hand from the record's columns: a comma ends a number and the
  // next field starts after it; the last field lies past the end of the line,
  // and the ruler reaches to the end of the last field.
  const std::string text = with_record(example("flexible/FLEX.DAT"), 4, [](std::string& r) { r = "20,5.,2,12,"; });
  const Tolvan t = check(s, "C.DAT", text);
  EXPECT_EQ(t.status, 0) << t.err;
  const std::string block =
      "\nrecord 4: general design inputs\n"
      "         1         2\n"
      "12345678901234567890\n"
      "20,5.,2,12,\n"
      "  PERIOD     1-3     \"20\"      20      years (a comma ends it)\n"
      "  DISRAT     4-6     \"5.\"      5       percent (a comma ends it)\n"
      "  NLANES     7-8     \"2\"       2       (a comma ends it)\n"
      "  LANEW      9-11    \"12\"      12      ft (a comma ends it)\n"
      "  SHLDW      12-16   \"\"        0       ft (past the end of the line)\n";
  EXPECT_NE(t.out.find(block), std::string::npos) << t.out;

  // A record of FLEX.DAT as it stands, with its code and its unit column.
  const Tolvan f = tolvan(fs::path(TOLVAN_EXAMPLES) / "flexible", {"check", "FLEX.DAT"});
  const std::string rec10 =
      "\nrecord 10: traffic and performance\n"
      "         1         2         3         4\n"
      "1234567890123456789012345678901234567890\n"
      "  20.  4.2   0.   500000.  50. 100.  .45\n"
      "  PPFIP      1-5     \"  20.\"     20                    years\n"
      "  PIFIP      6-10    \"  4.2\"     4.2\n"
      "  GROWTH     11-15   \"   0.\"     0                     percent\n"
      "  CODE(4)    17      \" \"         \" \": compound growth\n"
      "  ESAL0      18-25   \" 500000.\"  500000                ESAL\n"
      "  DDF        26-30   \"  50.\"     50                    percent\n"
      "  LDF        31-35   \" 100.\"     100                   percent\n"
      "  SOFIP      36-40   \"  .45\"     0.45\n";
  EXPECT_NE(f.out.find(rec10), std::string::npos) << f.out;
}

TEST(Check, CommandLine) {
  Scratch s;
  const std::string flex = example("flexible/FLEX.DAT");
  spit(s / "GOOD.DAT", flex);
  spit(s / "WARN.DAT", put(flex, 8, 1, " 150."));
  spit(s / "BAD.DAT", first_records(flex, 12));

  const Tolvan help = tolvan(s.dir(), {"check", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("3 warnings only"), std::string::npos) << help.out;

  // The worst of several inputs decides: 1 over 3 over 0.
  EXPECT_EQ(tolvan(s.dir(), {"check", "GOOD.DAT"}).status, 0);
  EXPECT_EQ(tolvan(s.dir(), {"check", "GOOD.DAT", "WARN.DAT"}).status, 3);
  EXPECT_EQ(tolvan(s.dir(), {"check", "WARN.DAT", "BAD.DAT", "GOOD.DAT"}).status, 1);

  // The listing to a file, or none; the warnings stay on standard error.
  const Tolvan o = tolvan(s.dir(), {"check", "-o", "list.txt", "WARN.DAT"});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(slurp(s / "list.txt").find("\nrecord 16: "), std::string::npos);
  EXPECT_NE(o.err.find("WARN.DAT: warning 1: record 8, columns 1-5, RELIAB"), std::string::npos) << o.err;
  const Tolvan q = tolvan(s.dir(), {"check", "-q", "WARN.DAT"});
  EXPECT_EQ(q.out, "");
  EXPECT_NE(q.err.find("WARN.DAT: 1 warning"), std::string::npos) << q.err;

  // No such file; a readable problem that does not hold one names its file.
  const Tolvan missing = tolvan(s.dir(), {"check", "NONE.DAT"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("NONE.DAT: no such file"), std::string::npos) << missing.err;
  spit(s / "P.toml", "this is = = not toml\n");
  const Tolvan toml = tolvan(s.dir(), {"check", "P.toml"});
  EXPECT_EQ(toml.status, 1);
  EXPECT_NE(toml.err.find("P.toml"), std::string::npos) << toml.err;
}

}  // namespace
}  // namespace tolvan::testing
