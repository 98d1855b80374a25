// Broken and hostile input through the real program: every failure a user
// can cause ends with a console message that says what is wrong, a non-zero
// exit status, and output files that keep what was written before the
// failure followed by the same message (the report and the trace; the
// summary is written only by the results step, so it stays empty). A failure
// before the output files are created leaves none.
//
// Each case breaks a problem of tests/fixtures/e2e/ whose expected files
// were laid out from the formats: the report before the failure is the
// expected report of that problem up to the point where the run stops, with
// the echo lines of the broken fields rewritten as their formats show the
// new values; the trace before the failure is the expected trace up to the
// step that fails.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
// GCC 12 warns of a maybe-uninitialized member inside the library's own
// std::regex code at -O2; the warning is the compiler's, not this test's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

#include "support/run_program.h"

namespace tolvan::testing {
namespace {

using Lines = std::vector<std::string>;

// ------------------------------------------------------------ helpers


Lines first(const Lines& lines, std::size_t n) {
  return Lines(lines.begin(), lines.begin() + static_cast<long>(std::min(n, lines.size())));
}

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The text with `from` replaced by `to`; `from` must occur exactly once.
std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
    ADD_FAILURE() << "expected exactly one \"" << from << "\"";
    return text;
  }
  return text.substr(0, at) + to + text.substr(at + from.size());
}

// The report with the value that ends the one line holding `label`
// rewritten: every echo line ends in a field of 10 columns (F10.d, or 5X
// and I5), where the new text stands right-justified.
std::string with_value(const std::string& report, const std::string& label, std::string value) {
  value.insert(0, 10 - value.size(), ' ');
  const std::size_t at = report.find(label);
  if (at == std::string::npos || report.find(label, at + 1) != std::string::npos) {
    ADD_FAILURE() << "expected exactly one line holding \"" << label << "\"";
    return report;
  }
  const std::size_t end = report.find("\r\n", at);
  return report.substr(0, end - value.size()) + value + report.substr(end);
}

// The input with `text` written over record `record` from column `column`
// (both from 1); a short record is padded with blanks.
std::string with_field(const std::string& input, int record, int column, const std::string& text) {
  Lines recs = split_records(input);
  std::string& r = recs.at(static_cast<std::size_t>(record - 1));
  const std::size_t c = static_cast<std::size_t>(column - 1);
  if (r.size() < c + text.size()) r.resize(c + text.size(), ' ');
  r.replace(c, text.size(), text);
  return join_records(recs);
}

// Where page n of a report begins: page 1 at the start, every later one at
// its form feed and three NULs.
std::size_t page_start(const std::string& report, int n) {
  std::size_t at = 0;
  for (int p = 2; p <= n; ++p) {
    at = report.find(std::string("\f\0\0\0", 4), at + 1);
    if (at == std::string::npos) {
      ADD_FAILURE() << "the report has no page " << n;
      return report.size();
    }
  }
  return at;
}

// The report up to and including the ten-record header of page n.
std::string through_header(const std::string& report, int n) {
  std::size_t at = page_start(report, n);
  for (int i = 0; i < 10; ++i) at = report.find("\r\n", at) + 2;
  return report.substr(0, at);
}

// The input pages: everything before the results page, the last one.
std::string input_pages(const std::string& report) {
  return report.substr(0, report.rfind(std::string("\f\0\0\0", 4)));
}

// Whether every line matches its pattern: the same text, or for a pattern
// beginning "re:" the regular expression after it.
::testing::AssertionResult lines_match(const Lines& patterns, const Lines& actual) {
  for (std::size_t i = 0; i < std::max(patterns.size(), actual.size()); ++i) {
    const std::string p = i < patterns.size() ? patterns[i] : "(no line)";
    const std::string a = i < actual.size() ? actual[i] : "(no line)";
    const bool ok = p.rfind("re:", 0) == 0 ? std::regex_match(a, std::regex(p.substr(3))) : p == a;
    if (!ok)
      return ::testing::AssertionFailure() << "line " << i + 1 << ":\n  expected: " << p
                                           << "\n  actual:   " << a;
  }
  return ::testing::AssertionSuccess();
}

// ------------------------------------------------------------- cases

// A problem of tests/fixtures/e2e/ with its expected files.
struct Problem {
  std::string input_name;  // the input data file its name file names
  std::string name_file, input, report, trace, console;
};

Problem problem(const std::string& dir, const std::string& input_name) {
  const std::string base = "e2e/" + dir + "/";
  return {input_name,
          read_fixture(base + "TOLVAN1N.DAT"),
          read_fixture(base + input_name),
          read_fixture(base + "TOLVAN1P.DAT"),
          read_fixture(base + "TOLVAN1X.DAT"),
          read_fixture(base + "console.txt")};
}

struct Broken {
  const char* name;
  const char* dir;    // the problem under tests/fixtures/e2e/
  const char* input;  // its input data file
  // The files of the run made from the problem's name file and input.
  std::function<std::map<std::string, std::string>(const Problem&)> files;
  // The report before the failure message; nothing when the run stops
  // before the output files are created.
  std::function<std::optional<std::string>(const Problem&)> report;
  // The trace lines before the failure message.
  std::function<Lines(const Lines& expected_trace)> trace;
  int status;
  Lines message;  // the failure lines after the empty line
};

void PrintTo(const Broken& c, std::ostream* os) { *os << c.name; }

// The run files of a problem whose input is changed by `edit`.
auto input_edited(std::function<std::string(std::string)> edit) {
  return [edit](const Problem& p) {
    return std::map<std::string, std::string>{{"TOLVAN1N.DAT", p.name_file},
                                              {p.input_name, edit(p.input)}};
  };
}

// The first n records of the input.
auto truncated(std::size_t n) {
  return input_edited([n](std::string in) { return join_records(first(split_records(in), n)); });
}

auto field(int record, int column, std::string text) {
  return input_edited(
      [=](std::string in) { return with_field(in, record, column, text); });
}

// The report up to the header of page n, or all input pages (n = 0), of the
// expected report changed by `edit`.
auto report_until(int n, std::function<std::string(std::string)> edit = nullptr) {
  return [n, edit](const Problem& p) -> std::optional<std::string> {
    const std::string r = edit ? edit(p.report) : p.report;
    return n == 0 ? input_pages(r) : through_header(r, n);
  };
}

auto no_files() {
  return [](const Problem&) -> std::optional<std::string> { return std::nullopt; };
}

auto trace_lines(std::size_t n, Lines then = {}) {
  return [n, then](const Lines& t) { return first(t, n) + then; };
}

const Lines kEndOfFile9 = {"? Error: Operation error in file FX22.DAT", "  Error Code 1298, Status 0003",
                           "  Stopped while reading record 9: the file ends before it"};

// The layer table rows of FX-05 as the echo writes them
// "(12X,I2,2X,A11,F7.2,F6.2,F10.0,F7.2,F8.2,F7.0)".
const std::string kFx05Row1 = "             1  ASPH CONC      .00   .44   450000.   1.00   55.00    40.\r\n";
const std::string kFx05Row2 = "             2  ASPH BASE      .00   .30   250000.   1.00   40.00    30.\r\n";

const Broken kBroken[] = {
    // Missing files: nothing is created.
    {"no_name_file", "flexible_five_layers", "FX05.DAT",
     [](const Problem&) { return std::map<std::string, std::string>{}; }, no_files(),
     trace_lines(0), 1,
     {"? Error: File not found error in file TOLVAN1N.DAT", "  Error Code 1032, Status 000A",
      "re:  Stopped while opening unit 4, the name file: looked in /.*/tolvan-e2e-[^/]*"}},
    {"input_file_missing", "flexible_five_layers", "FX05.DAT",
     [](const Problem& p) { return std::map<std::string, std::string>{{"TOLVAN1N.DAT", p.name_file}}; },
     no_files(), trace_lines(0), 1,
     {"? Error: File not found error in file FX05.DAT", "  Error Code 1032, Status 000A",
      "  Stopped while opening unit 5, the input data file named in TOLVAN1N.DAT"}},

    // Every output file is checked before the first is made: an input named
    // like the last of them leaves the older report and summary as they were.
    {"input_named_like_the_trace_file", "flexible_five_layers", "FX05.DAT",
     [](const Problem& p) {
       return std::map<std::string, std::string>{{"TOLVAN1N.DAT", "TOLVAN1X.DAT\r\n"},
                                                 {"TOLVAN1X.DAT", p.input},
                                                 {"TOLVAN1P.DAT", "AN OLDER REPORT\r\n"},
                                                 {"TOLVAN1S.DAT", "AN OLDER SUMMARY\r\n"}};
     },
     no_files(), trace_lines(0), 1,
     {"? Error: File in use error in file TOLVAN1X.DAT", "  Error Code 1046, Status 000C",
      "  Stopped while creating unit 8, the trace file: that file is read by this run (TOLVAN1X.DAT)"}},
    // A folder where a new file goes, or where the input data file is named.
    {"summary_file_is_a_folder", "flexible_five_layers", "FX05.DAT",
     [](const Problem& p) {
       return std::map<std::string, std::string>{{"TOLVAN1N.DAT", p.name_file},
                                                 {p.input_name, p.input},
                                                 {"TOLVAN1P.DAT", "AN OLDER REPORT\r\n"},
                                                 {"TOLVAN1S.DAT/KEPT.DAT", "KEPT\r\n"}};
     },
     no_files(), trace_lines(0), 1,
     {"? Error: File system error in file TOLVAN1S.DAT", "  Error Code 1051, Status 0004",
      "  Stopped while creating unit 7, the summary file: TOLVAN1S.DAT is a folder, not a file"}},
    {"input_data_file_is_a_folder", "flexible_five_layers", "FX05.DAT",
     [](const Problem&) {
       return std::map<std::string, std::string>{{"TOLVAN1N.DAT", "FX05.DAT\r\n"},
                                                 {"FX05.DAT/KEPT.DAT", "KEPT\r\n"}};
     },
     no_files(), trace_lines(0), 1,
     {"? Error: File system error in file FX05.DAT", "  Error Code 1051, Status 0004",
      "  Stopped while opening unit 5, the input data file named in TOLVAN1N.DAT: FX05.DAT is a folder, "
      "not a file"}},
    // Names that a file cannot have are shown with every control character
    // and every byte beyond ASCII made visible.
    {"name_file_line_ending_in_lf_alone", "flexible_two_overlays", "FX22.DAT",
     [](const Problem& p) {
       return std::map<std::string, std::string>{{"TOLVAN1N.DAT", "FX22.DAT\n"}, {p.input_name, p.input}};
     },
     no_files(), trace_lines(0), 1,
     {"? Error: File name error in file FX22.DAT^J", "  Error Code 1027, Status 0007",
      "  Stopped while opening unit 5, the input data file named in TOLVAN1N.DAT",
      "  The line that held this name ends in LF alone; records end with CR LF: convert the file, e.g. "
      "with unix2dos"}},
    {"escape_inside_the_name", "flexible_two_overlays", "FX22.DAT",
     [](const Problem& p) {
       return std::map<std::string, std::string>{{"TOLVAN1N.DAT", "FX\x1b[1m22.DAT\x7f\r\n"},
                                                 {p.input_name, p.input}};
     },
     no_files(), trace_lines(0), 1,
     {"? Error: File name error in file FX^[[1m22.DAT^?", "  Error Code 1027, Status 0007",
      "  Stopped while opening unit 5, the input data file named in TOLVAN1N.DAT"}},
    {"byte_order_mark_before_the_name", "flexible_two_overlays", "FX22.DAT",
     [](const Problem& p) {
       return std::map<std::string, std::string>{{"TOLVAN1N.DAT", "\xEF\xBB\xBF" + p.name_file},
                                                 {p.input_name, p.input}};
     },
     no_files(), trace_lines(0), 1,
     {"? Error: File not found error in file <EF><BB><BF>FX22.DAT", "  Error Code 1032, Status 000A",
      "  Stopped while opening unit 5, the input data file named in TOLVAN1N.DAT",
      "  The name begins with a UTF-8 byte-order mark (<EF><BB><BF>): save the file that holds it "
      "without one"}},
    // An input data file whose lines end in LF alone is one long record.
    {"input_lines_ending_in_lf_alone", "flexible_two_overlays", "FX22.DAT",
     input_edited([](std::string in) {
       std::string lf;
       for (const std::string& r : split_records(in)) lf += r + "\n";
       return lf;
     }),
     [](const Problem&) -> std::optional<std::string> { return std::string(); }, trace_lines(0), 1,
     {"? Error: Data format error in file FX22.DAT", "  Error Code 1273, Status 000E",
      "  Stopped while reading record 1, a line longer than 131 characters",
      "  The lines of this file end in LF alone; records end with CR LF: convert the file, e.g. with "
      "unix2dos"}},
    // ... and one short enough to be read ends before its second record.
    {"short_input_with_lines_ending_in_lf_alone", "flexible_two_overlays", "FX22.DAT",
     input_edited([](std::string) { return std::string("FX-22\nA TITLE\n"); }),
     [](const Problem&) -> std::optional<std::string> { return std::string(); }, trace_lines(0), 1,
     {"? Error: Operation error in file FX22.DAT", "  Error Code 1298, Status 0003",
      "  Stopped while reading record 2: the file ends before it",
      "  The lines of this file end in LF alone; records end with CR LF: convert the file, e.g. with "
      "unix2dos"}},

    // Truncation: the report keeps the pages of the sections read.
    {"ends_before_initial_pavement_code", "flexible_two_overlays", "FX22.DAT", truncated(8),
     report_until(2), trace_lines(0), 1, kEndOfFile9},
    {"ends_before_overlay_section", "flexible_two_overlays", "FX22.DAT", truncated(16),
     report_until(3), trace_lines(0), 1,
     {"? Error: Operation error in file FX22.DAT", "  Error Code 1298, Status 0003",
      "  Stopped while reading record 17: the file ends before it"}},

    // Numbers that cannot be read, in each kind of numeric field.
    {"letter_in_real_field", "flexible_five_layers", "FX05.DAT", field(4, 1, "  2O."),
     report_until(1), trace_lines(0), 1,
     {"? Error: Data format error in file FX05.DAT", "  Error Code 1236, Status 000E",
      "  Stopped while reading record 4, columns 1-5"}},
    {"real_beyond_32_bits", "flexible_five_layers", "FX05.DAT", field(10, 18, "  4.0E38"),
     report_until(2), trace_lines(0), 1,
     {"? Error: Data format error in file FX05.DAT", "  Error Code 1236, Status 000E",
      "  Stopped while reading record 10, columns 18-25"}},
    {"point_in_integer_field", "flexible_five_layers", "FX05.DAT", field(4, 11, "  2.0"),
     report_until(1), trace_lines(0), 1,
     {"? Error: Data format error in file FX05.DAT", "  Error Code 1274, Status 000E",
      "  Stopped while reading record 4, columns 11-15"}},
    {"line_over_131_characters", "flexible_two_overlays", "FX22.DAT",
     field(10, 41, std::string(92, ' ') + "X"), report_until(2), trace_lines(0), 1,
     {"? Error: Data format error in file FX22.DAT", "  Error Code 1273, Status 000E",
      "  Stopped while reading record 10, a line longer than 131 characters"}},

    // Values for which a design step has no result.
    {"first_season_modulus_zero", "flexible_two_overlays", "FX22.DAT", field(5, 1, "   0."),
     report_until(0,
                  [](std::string r) {
                    // The first row of seasons is left out: its first modulus is 0.
                    return replaced(r,
                                    " \r\n          Season:              1       2       3       4       5       6\r\n"
                                    "          Modulus (psi):   3000.   3000.   5000.   8000.   8000.   6000.\r\n",
                                    "");
                  }),
     trace_lines(2), 2,
     {"? Error: Design error in MREFF", "  RMOD(1) = .00000E+00 is not positive while RMOD(2) is",
      "  Check the seasonal roadbed soil resilient moduli RMOD"}},
    {"negative_modulus_under_designed_layer", "flexible_five_layers", "FX05.DAT",
     field(12, 26, "  -250000."),
     report_until(0,
                  [](std::string r) {
                    return replaced(r, kFx05Row2,
                                    "             2  ASPH BASE      .00   .30  -250000.   1.00   40.00    30.\r\n");
                  }),
     trace_lines(8), 2,
     {"? Error: Design error in FLXDES", "  E(2) = -.25000E+06 is not positive (supporting modulus)",
      "  Check the elastic modulus E of layer 2"}},
    {"zero_subbase_modulus", "rigid_no_overlay", "RG41.DAT", field(11, 16, "        0."),
     report_until(0,
                  [](std::string r) {
                    return with_value(r, "    Elastic Modulus (psi)   ", "        0.");
                  }),
     trace_lines(2), 2,
     {"? Error: Design error in COMPK, called by RIGDES", "  ESUB = .00000E+00 is not positive (logarithm)",
      "  Check the seasonal roadbed soil resilient moduli RMOD, ESB, THSB, EC and PTDES"}},
    {"reliability_of_100", "flexible_five_layers", "FX05.DAT", field(8, 1, " 100."),
     report_until(0, [](std::string r) { return with_value(r, "Desired Level of Reliability", "100.00"); }),
     trace_lines(0), 2,
     {"? Error: Design error in ZRCALC, called by FLXDES", "  R = .10000E+03 is not below 100",
      "  Check RELIAB = 100 (the reliability entered)"}},
    // A reliability of 150 with three stages: R = 100 * 1.5**(1/3).
    {"reliability_of_150", "flexible_two_overlays", "FX22.DAT", field(8, 1, " 150."),
     report_until(0, [](std::string r) { return with_value(r, "Desired Level of Reliability", "150.00"); }),
     trace_lines(0), 2,
     {"? Error: Design error in ZRCALC, called by FLXDES", "  R = .11447E+03 is not below 100",
      "  Check RELIAB = 150 (the reliability entered)"}},
    // PIFIP equal to the terminal serviceability: swelling and frost heave
    // take more than the whole budget, and TRLSIP is minus ENLSIP.
    {"serviceability_taken_by_swelling_and_frost_heave", "flexible_five_layers", "FX05.DAT",
     field(10, 6, "  2.5"),
     report_until(0, [](std::string r) { return with_value(r, "Index After Initial Construction", "2.50"); }),
     [](const Lines& t) {
       Lines l = first(t, 8);
       l[5] = " TRLSIP = -.48096E+00";
       return l;
     },
     2,
     {"? Error: Design error in FLXDES",
      "  TRLSIP = -.48096E+00 is not positive (no serviceability loss is left to traffic)",
      "  Check PIFIP, PTDES and the swelling and frost heave inputs"}},
    {"rigid_serviceability_taken_by_swelling_and_frost_heave", "rigid_rigid_overlay", "RR61.DAT",
     field(10, 6, "  2.5"),
     report_until(0, [](std::string r) { return with_value(r, "Index After Initial Construction", "2.50"); }),
     trace_lines(6), 2,
     {"? Error: Design error in RIGDES",
      "  PIRIP - PTENV = -.22288E+00 is not positive (no serviceability loss is left to traffic)",
      "  Check PIRIP, PTDES and the swelling and frost heave inputs"}},
    {"zero_coefficient_of_designed_surface", "flexible_five_layers", "FX05.DAT", field(11, 21, "   0."),
     report_until(0, [](std::string r) { return replaced(r, kFx05Row1, ""); }), trace_lines(8), 2,
     {"? Error: Design error in FLXDES", "  ACOEF(1)*DCOEF(1) = .00000E+00 is zero (division)",
      "  Check the layer coefficient ACOEF and the drainage coefficient DCOEF of layer 1"}},
    {"zero_lanes", "flexible_five_layers", "FX05.DAT", field(4, 11, "    0"),
     report_until(0, [](std::string r) { return with_value(r, "Number of Traffic Lanes", "0"); }),
     trace_lines(100), 2,
     {"? Error: Design error in LCCOST", "  NLANES = .00000E+00 is not positive",
      "  Check NLANES and LANEW in record 4"}},
    {"zero_overlay_coefficient", "flexible_two_overlays", "FX22.DAT", field(18, 26, "   0."),
     report_until(0, [](std::string r) { return with_value(r, "    Layer Coefficient    ", ".00"); }),
     trace_lines(21), 2,
     {"? Error: Design error in FLXOV1", "  AOV = .00000E+00 is zero (division)",
      "  Check the overlay layer coefficient AOV of the overlay record"}},
    {"zero_bond_coefficient", "rigid_rigid_overlay", "RR61.DAT", field(16, 51, "   0."),
     report_until(0, [](std::string r) { return with_value(r, "Bond Coefficient", ".00"); }),
     trace_lines(18), 2,
     {"? Error: Design error in RIGOV", "  BCOV = .00000E+00 is not positive",
      "  Check the bond coefficient BCOV of the rigid overlay record"}},
    {"negative_bond_coefficient", "rigid_rigid_overlay", "RR61.DAT", field(16, 51, "  -1."),
     report_until(0, [](std::string r) { return with_value(r, "Bond Coefficient", "-1.00"); }),
     trace_lines(18), 2,
     {"? Error: Design error in RIGOV", "  BCOV = -.10000E+01 is not positive",
      "  Check the bond coefficient BCOV of the rigid overlay record"}},

    // A maintenance start of year -9979 discounts the first year's cost
    // over 9979 years the other way: 1.04**9979 times about .155 $/SY
    // (3/(1760*LANEW) * the yearly increase) is about 1.46E169, beyond 32
    // bits (.55E169 for the rigid overlay, placed 20 years later at 900
    // $/lane mile on 12 ft lanes). The message names the start entered.
    {"maintenance_of_the_initial_pavement_from_year_minus_9979", "flexible_two_overlays", "FX22.DAT",
     field(16, 31, "    -9979."),
     report_until(0, [](std::string r) {
       return replaced(r, "Accrue                       5.0", "Accrue                   -9979.0");
     }),
     trace_lines(100), 2,
     {"? Error: Design error in PWORTH, called by LCCOST",
      "re:  PWORTH = \\.146[0-9]{2}E\\+170 has no finite 32-bit value",
      "  Check the year maintenance begins OCFIP(4) and PPFIP, and DISRAT in record 4"}},
    {"maintenance_of_the_flexible_overlay_from_year_minus_9979", "flexible_two_overlays", "FX22.DAT",
     field(19, 41, "    -9979."),
     report_until(0, [](std::string r) {
       return replaced(r, "Accrue                       3.0", "Accrue                   -9979.0");
     }),
     trace_lines(100), 2,
     {"? Error: Design error in PWORTH, called by LCCOST",
      "re:  PWORTH = \\.[0-9]{5}E\\+1(69|70) has no finite 32-bit value",
      "  Check the year maintenance begins OCFOV(5), the initial performance period and PPFOV1, and "
      "DISRAT in record 4"}},
    {"maintenance_of_the_rigid_overlay_from_year_minus_9979", "rigid_rigid_overlay", "RR61.DAT",
     field(17, 41, "    -9979."),
     report_until(0, [](std::string r) {
       return replaced(r, "Accrue                       4.0", "Accrue                   -9979.0");
     }),
     trace_lines(100), 2,
     {"? Error: Design error in PWORTH, called by LCCOST",
      "re:  PWORTH = \\.55[0-9]{3}E\\+169 has no finite 32-bit value",
      "  Check the year maintenance begins OCROV(5), the initial performance period and PERIOD, and "
      "DISRAT in record 4"}},
    // Loops whose length comes from the input end with a failure, at once.
    {"maintenance_from_a_billion_years_back", "flexible_five_layers", "FX05.DAT",
     field(16, 31, "      -1E9"),
     report_until(0,
                  [](std::string r) { return with_value(r, "Initial Year Costs Begin", "**********"); }),
     trace_lines(100), 2,
     {"? Error: Design error in LCCOST", "  years of maintenance in CMIP = .10000E+10 are more than 10000",
      "  Check the year maintenance begins OCFIP(4) and PPFIP"}},
    // A performance period of a billion years without growth: the design
    // goes through (W18IP = 350000 x .5 x .9 x 1E9; the environmental loss
    // at its ceiling .00335 x 1.5 x 60 + .01 x 1 x 40), its maintenance not.
    {"performance_period_of_a_billion_years", "flexible_five_layers", "FX05.DAT",
     input_edited([](std::string in) {
       in = with_field(in, 4, 1, "  1E9");
       in = with_field(in, 10, 1, "  1E9");
       return with_field(in, 10, 11, "   0.");
     }),
     report_until(0,
                  [](std::string r) {
                    r = with_value(r, "Analysis Period (years)", "**********");
                    r = with_value(r, "Performance Period for Initial Pavement", "**********");
                    return with_value(r, "    Growth Rate (percent)", ".00");
                  }),
     [](const Lines& t) {
       Lines l = first(t, 8);
       l[3] = " W18IP =  .15750E+15";
       l[4] = " ENLSIP =  .70150E+00";
       l[5] = " TRLSIP =  .10985E+01";
       return l + Lines{" ", "re: SNTOP\\(1\\) = .*", "re: SNTOP\\(2\\) = .*", "re: SNTOP\\(3\\) = .*",
                        "re: SNTOP\\(4\\) = .*", "re: SNTOP\\(5\\) = .*"};
     },
     2,
     {"? Error: Design error in LCCOST", "  years of maintenance in CMIP = .10000E+10 are more than 10000",
      "  Check the year maintenance begins OCFIP(4) and PPFIP"}},

    // Findings of the fuzz target (fuzz/regressions/), each as its smallest
    // form on a reference problem.
    // A difference of two inputs beyond the range of 32-bit reals.
    {"serviceability_budget_beyond_32_bits", "flexible_five_layers", "FX05.DAT",
     input_edited([](std::string in) { return with_field(with_field(in, 8, 6, "-3E38"), 10, 6, " 3E38"); }),
     report_until(0,
                  [](std::string r) {
                    r = with_value(r, "Design Terminal Serviceability", "**********");
                    return with_value(r, "Index After Initial Construction", "**********");
                  }),
     trace_lines(4), 2,
     {"? Error: Design error in FLXDES", "  TRLSIP = .60000E+39 has no finite 32-bit value",
      "  Check PIFIP, PTDES and the swelling and frost heave inputs"}},
    // Growth of 100 percent compounded over 99999 years: 2**99999 is beyond
    // every number, so the failure names its exponent, the period.
    {"traffic_growth_beyond_every_number", "flexible_five_layers", "FX05.DAT",
     input_edited([](std::string in) { return with_field(with_field(in, 10, 1, "99999"), 10, 11, " 100."); }),
     report_until(0,
                  [](std::string r) {
                    r = with_value(r, "Performance Period for Initial Pavement", "99999.0");
                    return with_value(r, "    Growth Rate (percent)", "100.00");
                  }),
     trace_lines(3), 2,
     {"? Error: Design error in W18CUM, called by FLXDES",
      "  exponent of 1 + GROWTH/100 = .99999E+05 is too large (the power is beyond every finite number)",
      "  Check the traffic inputs ESAL0, DDF, LDF, GROWTH and PPFIP"}},
    // A standard deviation of 5000: the first structural number of the
    // iteration lies far beyond 32 bits; its value keeps its own exponent
    // instead of printing as asterisks.
    {"structural_number_beyond_32_bits", "flexible_five_layers", "FX05.DAT", field(10, 36, "5000."),
     report_until(0, [](std::string r) { return with_value(r, "Overall Standard Deviation", "5000.000"); }),
     trace_lines(8), 2,
     {"? Error: Design error in SNFW18, called by FLXDES",
      "re:  SN = \\.[1-9][0-9]{4}E\\+[0-9]{3} has no finite 32-bit value",
      "  Check SOFIP, RELIAB, the traffic and the layer moduli"}},
    // A standard deviation of 30000 on a slab: the first thickness of the
    // iteration is 10 to a power near 6700, beyond every number, so the
    // failure names that exponent.
    {"slab_power_of_ten_beyond_every_number", "rigid_no_overlay", "RG41.DAT", field(10, 36, "30000"),
     report_until(0, [](std::string r) { return with_value(r, "Overall Standard Deviation", "30000.000"); }),
     trace_lines(7), 2,
     {"? Error: Design error in DRIGID, called by RIGDES",
      "re:  exponent of 10 = \\.67[0-9]{3}E\\+04 is too large \\(the power is beyond every finite number\\)",
      "  Check SORIP, SC, CD, AJ, EC, the traffic and the subgrade support"}},
    // A bond coefficient of 1E-45, the smallest 32-bit real: its inverse is
    // beyond 32 bits, and an overlay of zero thickness would follow from it.
    {"bond_coefficient_near_zero", "rigid_rigid_overlay", "RR61.DAT", field(16, 51, "1E-45"),
     report_until(0, [](std::string r) { return with_value(r, "Bond Coefficient", ".00"); }),
     trace_lines(18), 2,
     {"? Error: Design error in RIGOV", "  1/BCOV = .71362E+45 has no finite 32-bit value",
      "  Check the rigid overlay inputs (PIROV, SOROV, ECOV, SCOV, AJOV, BCOV, CDOV), PTDES, the "
      "traffic and the swelling and frost heave inputs"}},
    // A bond coefficient of 50: DY1**BCOV is about 10**48.
    {"bond_power_beyond_32_bits", "rigid_rigid_overlay", "RR61.DAT", field(16, 51, "  50."),
     report_until(0, [](std::string r) { return with_value(r, "Bond Coefficient", "50.00"); }),
     trace_lines(18), 2,
     {"? Error: Design error in RIGOV",
      "re:  DY1\\*\\*BCOV - FRLOV1\\*DXEFF\\*\\*BCOV = \\.2[0-9]{4}E\\+49 has no finite 32-bit value",
      "  Check the rigid overlay inputs (PIROV, SOROV, ECOV, SCOV, AJOV, BCOV, CDOV), PTDES, the "
      "traffic and the swelling and frost heave inputs"}},
    // A loss of support factor of 100 leaves a modulus of subgrade reaction
    // near 1E-38, and EC/K beyond 32 bits.
    {"support_loss_beyond_32_bits", "rigid_no_overlay", "RG41.DAT", field(13, 11, " 100."),
     report_until(0, [](std::string r) { return with_value(r, "Loss of Support Factor", "100.00"); }),
     [](const Lines& t) {
       Lines l = first(t, 7);
       l[3] = "re: EFFK \\(CORRECTED FOR LOSS OF SUPPORT\\) =  \\.[1-9][0-9]{4}E-3[7-9]";
       return l;
     },
     2,
     {"? Error: Design error in DRIGID, called by RIGDES",
      "re:  EC/K = \\.[1-9][0-9]{4}E\\+4[0-9] has no finite 32-bit value",
      "  Check SORIP, SC, CD, AJ, EC, the traffic and the subgrade support"}},
};

class BrokenInput : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenInput, EndsWithItsMessageAndKeepsWhatWasWritten) {
  const Broken& c = GetParam();
  const Problem p = problem(c.dir, c.input);
  const auto files = c.files(p);
  const RunResult r = run_program(files);

  EXPECT_EQ(r.status, c.status);
  const Lines start = {"", "Analysis Program Running ..."};
  EXPECT_TRUE(lines_match(start + Lines{""} + c.message, split_records(r.console))) << r.console;

  const std::optional<std::string> report = c.report(p);
  if (!report) {
    // Nothing is created before the input data file is open.
    EXPECT_EQ(r.files.size(), files.size());
    for (const auto& [name, bytes] : files) EXPECT_EQ(r.file(name), bytes);
    return;
  }
  // The message follows what was written, after an empty record.
  const Lines tail = Lines{" "} + c.message;
  const auto written = r.file("TOLVAN1P.DAT");
  ASSERT_TRUE(written.has_value());
  ASSERT_GE(written->size(), report->size());
  EXPECT_TRUE(same_bytes(*report, written->substr(0, report->size())));
  EXPECT_TRUE(lines_match(tail, split_records(written->substr(report->size()))));

  const auto trace = r.file("TOLVAN1X.DAT");
  ASSERT_TRUE(trace.has_value());
  EXPECT_TRUE(lines_match(c.trace(split_records(p.trace)) + tail, split_records(*trace)));

  EXPECT_EQ(r.file("TOLVAN1S.DAT"), std::string());
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenInput, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

// Codes in lower case are valid input and count as "other": the run goes
// through exactly as with the code they stand for.
struct LowerCase {
  const char* name;
  const char* dir;
  const char* input;
  int record;
  const char* codes;  // written from column 1
};

void PrintTo(const LowerCase& c, std::ostream* os) { *os << c.name; }

const LowerCase kLowerCase[] = {
    {"analysis_code_a_is_a_full_problem", "flexible_five_layers", "FX05.DAT", 7, "a"},
    {"pavement_code_r_is_flexible", "flexible_five_layers", "FX05.DAT", 9, "r"},
    {"overlay_codes_f_and_x_are_flexible_with_reliability", "flexible_two_overlays", "FX22.DAT", 17, "fx"},
};

class LowerCaseCodes : public ::testing::TestWithParam<LowerCase> {};

TEST_P(LowerCaseCodes, RunAsOther) {
  const LowerCase& c = GetParam();
  const Problem p = problem(c.dir, c.input);
  const RunResult r = run_program(
      {{"TOLVAN1N.DAT", p.name_file}, {p.input_name, with_field(p.input, c.record, 1, c.codes)}});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(same_bytes(p.console, r.console));
  EXPECT_TRUE(same_bytes(p.report, r.file("TOLVAN1P.DAT").value_or("(none)")));
  EXPECT_TRUE(same_bytes(p.trace, r.file("TOLVAN1X.DAT").value_or("(none)")));
  const std::string base = std::string("e2e/") + c.dir + "/";
  EXPECT_TRUE(same_bytes(read_fixture(base + "TOLVAN1S.DAT"), r.file("TOLVAN1S.DAT").value_or("(none)")));
}

INSTANTIATE_TEST_SUITE_P(Cases, LowerCaseCodes, ::testing::ValuesIn(kLowerCase),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvan::testing
