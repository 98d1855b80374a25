// tolvan check: an input data file read record by record as TOLVAN1A reads
// it, and the places where what it reads differs from what the file seems to
// say: blanks read as zeros, tabs, a byte-order mark, lower-case codes, line
// ends, values far outside their usual range, records missing or left over.
#include "app/operations/check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/core/number.h"
#include "app/core/si_units.h"
#include "app/files/inputs.h"
#include "app/operations/check_words.h"

namespace tolvan::app {

namespace {

using check_words::columns_text;
using check_words::in_quotes;
using check_words::kListedPastTheLast;
using engine::Kind;
using engine::NamedInput;
using engine::Problem;
using engine::Section;

// Tabs count with spaces here, so a number followed by a tab goes through the same trailing-blank
// check as one followed by spaces.
bool blank(char c) { return c == ' ' || c == '\t'; }
bool numeric(Kind k) { return k == Kind::Real || k == Kind::Integer; }




std::string record_title(const std::vector<const NamedInput*>& fields) {
  if (fields.empty()) return "";
  const NamedInput& n = *fields.front();
  switch (n.section) {
    case Section::Identification:
      return n.index == 1 ? "identification: problem number" : "identification: title line " + std::to_string(n.index - 1);
    case Section::General: return "general design inputs";
    case Section::Moduli:
      return n.index == 1 ? "roadbed soil resilient moduli, seasons 1-12" : "roadbed soil resilient moduli, seasons 13-24";
    case Section::AnalysisCode: return "analysis code";
    case Section::DesignInputs: return "reliability and environment";
    case Section::PavementCode: return "initial pavement code";
    case Section::Traffic: return "traffic and performance";
    case Section::FlexibleLayer: return "flexible layer " + std::to_string(n.index);
    case Section::FlexibleCosts: return "other costs of the flexible pavement";
    case Section::RigidSubbase: return "subbase";
    case Section::RigidSlab: return "PCC slab";
    case Section::RigidStructure: return "structural characteristics";
    case Section::RigidCosts: return "other costs of the rigid pavement";
    case Section::OverlayCode: return "overlay code";
    case Section::Overlay: return n.name == "PPFOV1" ? "flexible overlay" : "rigid overlay";
    case Section::OverlayCosts: return "overlay costs";
  }
  // Reached when the section matches no case. The switch has no default, so a compiler can warn
  // when a new section is left without a title.
  return "";
}

// The fields of a record where the reader takes them, with the columns no
// field reads that hold more than blanks.
std::vector<CheckField> lay_out(const std::string& line, const std::vector<Problem::TakenField>& taken) {
  // The order of `taken` is kept, so the fields come out in the order in which the reader takes
  // them.
  std::vector<CheckField> out;
  for (const Problem::TakenField& t : taken) {
    // Columns count from 1 and string positions from 0.
    const std::size_t from = static_cast<std::size_t>(t.first_column - 1);
    CheckField f;
    f.input = t.input;
    f.first_column = t.first_column;
    f.last_column = t.last_column;
    // An entry without an input is a run of columns that no field takes. With first column 6 and
    // last column 10, `from` is 5 and the length 10 - 5 = 5. The run must start within the line,
    // since substr throws when it begins past the end.
    if (!t.input) {
      f.text = line.substr(from, static_cast<std::size_t>(t.last_column) - from);
      f.read = false;
      // Only spaces make such a run disappear. A tab keeps it in the list, so that
      // control_characters can warn of it.
      if (f.text.find_first_not_of(' ') != std::string::npos) out.push_back(std::move(f));
      continue;
    }
    const std::size_t w = static_cast<std::size_t>(t.input->width);
    // The test of `from` comes first because substr throws past the end of the string. A field
    // wholly beyond the line gets empty text instead.
    f.text = from < line.size() ? line.substr(from, std::min(w, line.size() - from)) : "";
    // The last column taken is the comma's own, so the text is cut one short of it: first column 6
    // and last column 9 leave the three characters of columns 6 to 8.
    if (t.comma) {
      f.text.resize(static_cast<std::size_t>(t.last_column - t.first_column));
      f.remark = "a comma ends it";
    } else if (from >= line.size()) {
      // Tested before the next case because empty text is also shorter than the width, and would
      // otherwise be reported as a line ending inside the field.
      f.remark = "past the end of the line";
    } else if (f.text.size() < w) {
      f.remark = "the line ends inside it";
    }
    out.push_back(std::move(f));
  }
  return out;
}

// Every record gets its CR LF back, the last one too, so that the text can be given to
// Problem::read again.
std::string join_records(const std::vector<std::string>& recs) {
  std::string t;
  for (const std::string& r : recs) {
    t += r;
    t += "\r\n";
  }
  return t;
}

// The value of an input when the record's columns first..first+size-1 hold
// `replacement` instead, read as TOLVAN1A reads the whole text; nullopt when
// the reading does not get past it.
std::optional<float> value_with(std::vector<std::string> recs, int rec, const CheckField& f,
                                const std::string& replacement, const std::string& file) {
  // `recs` is taken by value, so the change is made in a copy and the caller's records stay as
  // they were.
  std::string& line = recs[static_cast<std::size_t>(rec - 1)];
  // As many columns are overwritten as the replacement has, which keeps the later fields of the
  // record in their places.
  line.replace(static_cast<std::size_t>(f.first_column - 1), replacement.size(), replacement);
  const Problem q = Problem::read(join_records(recs), file);
  // A failure after the field does no harm, since its value was read by then. One in an earlier
  // record, at or before the field's first column, or with first column 0 (no particular column)
  // means that the value cannot be relied on.
  if (!q.ok()) {
    const auto& rf = *q.read_failure();
    if (rf.record < rec || (rf.record == rec && (rf.first_column == 0 || rf.first_column <= f.first_column)))
      return std::nullopt;
  }
  try {
    return static_cast<float>(q.value(f.input->name));
  } catch (const engine::InputError&) {
    return std::nullopt;
  }
}

// The field's text with the blanks after its last character moved in front.
std::optional<std::string> right_justified(const std::string& text) {
  // The blanks moved in front become spaces even where they were tabs, and the length stays the
  // same: "25   " becomes "   25".
  std::size_t last = text.size();
  while (last > 0 && blank(text[last - 1])) --last;
  // Nothing is returned for a field that is all blank or empty, or that has no blank after its
  // last character, as there is nothing to move.
  if (last == 0 || last == text.size()) return std::nullopt;
  std::string s(text.size() - last, ' ');
  s += text.substr(0, last);
  return s;
}

// Fills one CheckReport from a problem already read. check_text may call warn before run, and the
// numbers handed out then stay valid because warnings are only appended. The report, the problem
// and the typed numbers are held by reference or as a view, so they must outlive the checker.
class Checker {
 public:
  Checker(CheckReport& r, const Problem& p, std::span<const TypedNumber> typed)
      : r_(r), p_(p), recs_(p.records()), typed_(typed) {}

  // Returns the warning's number, counted from 1, which records and fields keep in their own lists
  // to refer to it. The warning is not attached to anything here: that is left to the caller. A
  // last_record of 0 means that the warning concerns a single record.
  int warn(int record, int first, int last, std::string field, std::string text, int last_record = 0) {
    CheckWarning w;
    w.record = record;
    w.last_record = last_record;
    w.first_column = first;
    w.last_column = last;
    w.field = std::move(field);
    w.text = std::move(text);
    r_.warnings.push_back(std::move(w));
    return static_cast<int>(r_.warnings.size());
  }

  // The order matters: list_record builds the records and notes the fields whose blanks read as
  // zeros, and in_use_checks needs both.
  void run() {
    const auto& failure = p_.read_failure();
    r_.records_present = static_cast<int>(recs_.size());
    r_.records_needed = p_.records_needed();
    r_.shape = shape_words();
    // Past the last record needed a few are listed, the rest counted: a
    // file of many thousand blank records would give a listing many times
    // its size.
    const int last_listed = failure ? std::min(r_.records_present, failure->record)
                                    : std::min(r_.records_present, r_.records_needed + kListedPastTheLast);
    // With a failure the list stops at the failing record, or at the last one present when the
    // file ends before it.
    for (int rec = 1; rec <= last_listed; ++rec) list_record(rec);
    // Runs once the list is complete, because it keeps pointers to records and fields, which would
    // dangle if r_.records grew.
    in_use_checks();
    if (failure) {
      r_.failure = failure->message;
      r_.failure_record = failure->record;
      // Only the end of the file means a missing record. Other failures lie in a record that is
      // listed, where the field is marked as failed.
      if (failure->code == engine::ReadFailureCode::EndOfFile) missing_record(failure->record);
    } else if (r_.records_present > r_.records_needed) {
      left_over();
    }
  }

 private:
  // Whether the reader got past this field. With a failure in record 8 at column 21, the field at
  // column 11 of that record was read, the one at column 21 was not, and nothing in record 9 was.
  // A first column of 0 counts the whole failing record as unread.
  bool read_at(int rec, const CheckField& f) const {
    const auto& failure = p_.read_failure();
    if (!failure || rec < failure->record) return true;
    if (rec > failure->record || failure->first_column == 0) return false;
    return f.first_column < failure->first_column;
  }

  // Values are filled in for the whole record before any field is checked, since the checks depend
  // on the read and failed marks. The record is moved into the report last, with the warning
  // numbers its fields have gathered.
  void list_record(int rec) {
    CheckRecord cr;
    cr.number = rec;
    cr.line = recs_[static_cast<std::size_t>(rec - 1)];
    // After a failure each listed record counts as needed, because the list then ends at the
    // failing record at the latest. Otherwise the records past the last needed are listed as bare
    // lines without fields.
    const bool needed = rec <= r_.records_needed || p_.read_failure();
    cr.read = needed;
    if (needed) {
      const auto taken = p_.fields_taken(rec);
      std::vector<const NamedInput*> inputs;
      // Runs of columns that no field reads carry no input, and record_title looks into the first
      // entry, so they are left out here.
      for (const Problem::TakenField& t : taken)
        if (t.input) inputs.push_back(t.input);
      cr.title = record_title(inputs);
      cr.fields = lay_out(cr.line, taken);
      const auto& failure = p_.read_failure();
      for (CheckField& f : cr.fields) {
        // Columns not read keep the false that lay_out gave them.
        if (!f.input) continue;
        f.read = read_at(rec, f);
        // The failure names a first column, and the field that begins there is the one that could
        // not be read.
        f.failed = failure && failure->record == rec && failure->first_column == f.first_column;
        if (f.read) f.value = value_text(*f.input);
        // A text reads as written (blanks past the end of the line added).
        if (f.read && f.input->kind == Kind::Text && f.value == in_quotes(trim_end(f.text))) f.value = "as written";
        // Comes last so that it replaces whatever value was set before.
        if (f.failed) f.value = "(cannot be read)";
      }
      // Columns that no field reads are included, as control characters are looked for in them
      // too.
      for (CheckField& f : cr.fields) field_checks(rec, f);
    }
    r_.records.push_back(std::move(cr));
  }

  // Reals pass through float, the precision in which the other checks compare them. A value the
  // problem cannot give becomes empty text rather than an exception, so the listing goes on.
  std::string value_text(const NamedInput& n) const {
    try {
      if (n.kind == Kind::Real) return number_cell(static_cast<float>(p_.value(n.name)));
      if (n.kind == Kind::Integer) return std::to_string(static_cast<long long>(p_.value(n.name)));
      const std::string t = p_.text_of(n.name);
      if (n.kind == Kind::Code) {
        // Without a first letter there is nothing to compare, so the empty quotes stand without a
        // meaning.
        if (t.empty()) return in_quotes(t);
        // Only the first character decides, and in its exact case: a lower-case letter gets the
        // "otherwise" meaning here, and lower_case_code then warns of it.
        return in_quotes(t) + ": " + std::string(t[0] == n.code.letter ? n.code.meaning : n.code.otherwise);
      }
      return in_quotes(trim_end(t));
    } catch (const engine::InputError&) {
      return "";
    }
  }

  std::string where(const CheckField& f) const { return columns_text(f.first_column, f.last_column); }

  // The checks needing a value come after the return for columns without an input.
  void field_checks(int rec, CheckField& f) {
    const std::string name = f.input ? std::string(f.input->name) : "columns not read";
    control_characters(rec, f, name);
    if (!f.input) return;
    const NamedInput& n = *f.input;
    // A failed field is checked too, because blanks read as zeros may be the very reason why the
    // number could not be read.
    if (numeric(n.kind) && (f.read || f.failed)) blanks_after_digits(rec, f);
    if (n.kind == Kind::Code && f.read) lower_case_code(rec, f);
    if (n.kind == Kind::Real && f.read) held_off(rec, f);
  }

  // A number typed in the TOML problem that its columns hold more than
  // 0.5 % off: too wide for them, or given in SI with more digits than they
  // keep once converted.
  void held_off(int rec, CheckField& f) {
    const NamedInput& n = *f.input;
    // Matched by input name, so an input that was not typed has no entry and is skipped.
    const auto t = std::find_if(typed_.begin(), typed_.end(), [&](const TypedNumber& x) { return x.input == n.name; });
    // The difference is taken as a share of the typed value, which would divide by zero for a
    // typed 0.
    if (t == typed_.end() || t->customary == 0) return;
    const auto held = static_cast<float>(p_.value(n.name));
    // Dividing by the signed value makes a negative share mean smaller in size for negative
    // numbers too. For 4.87 typed and 4.9 held the share is 0.03 / 4.87, about 0.0062, shown as
    // "0.62 % more".
    const double off = (static_cast<double>(held) - t->customary) / t->customary;
    // Written as a negation so that a share that is not a number is dropped as well.
    if (!(std::fabs(off) > kTypedShare)) return;
    const std::string unit = n.unit.empty() ? "" : " " + std::string(n.unit);
    // The number counts as converted when the SI unit differs from the input's own and the typed
    // text ends in it. The message then gives both the typed and the held value in both units.
    const std::string_view si = unit_in(n.unit, Units::SI);
    const bool converted = si != n.unit && t->written.size() > si.size() &&
                           t->written.compare(t->written.size() - si.size(), si.size(), si) == 0;
    // Two significant digits keep small shares readable, where a fixed number of decimals could
    // round them away.
    char share[32];
    std::snprintf(share, sizeof share, "%.2g %%", std::fabs(off) * 100);
    std::string text = std::string(n.name) + " = " + t->written + " as typed" +
                       (converted ? " (" + number_cell(static_cast<float>(t->customary)) + unit + ")" : "") + " is held as " +
                       in_quotes(trim(f.text)) + ", " +
                       number_cell(held) + unit;
    if (converted)
      text += " (" + number(static_cast<float>(to_units(held, n.unit, Units::SI))) + " " + std::string(si) + ")";
    text += ", " + std::string(share) + (off < 0 ? " less" : " more") + ": no text of its " + std::to_string(n.width) +
            " columns comes closer, and the design uses the value they hold";
    // The number goes into the field's list, so the listing can point from the field to the
    // warning.
    f.warnings.push_back(warn(rec, f.first_column, f.last_column, std::string(n.name), text));
  }

  // Tabs are gathered into one warning for the field, while each other control character gets its
  // own with its column.
  void control_characters(int rec, CheckField& f, const std::string& name) {
    std::vector<int> tabs;
    for (std::size_t i = 0; i < f.text.size(); ++i) {
      // Plain char may be signed, and a byte of 128 or more would then be negative and pass the
      // test for codes below 32.
      const auto c = static_cast<unsigned char>(f.text[i]);
      const int col = f.first_column + static_cast<int>(i);
      if (c == '\t') {
        tabs.push_back(col);
      } else if (c == '\n') {
        // A line feed found inside a field was not taken as a line end, since records are split at
        // CR LF. That is why the warning speaks of the records after it.
        f.warnings.push_back(warn(rec, f.first_column, f.last_column, name,
                                  "a line feed without a carriage return in column " + std::to_string(col) +
                                      " does not end the record: TOLVAN1A reads the line after it as part of "
                                      "record " + std::to_string(rec) +
                                      ", so every later record is one off; end every line with CR LF"));
      } else if (c == '\r') {
        f.warnings.push_back(warn(rec, f.first_column, f.last_column, name,
                                  "a carriage return without a line feed in column " + std::to_string(col) +
                                      " does not end the record: TOLVAN1A reads it as a character; end every "
                                      "line with CR LF"));
      } else if (c < 32 || c == 127) {
        // Tab, LF and CR are handled above, so what remains are the other codes below 32 and code
        // 127.
        f.warnings.push_back(warn(rec, f.first_column, f.last_column, name,
                                  "a control character (" + engine::visible_text(std::string(1, static_cast<char>(c))) +
                                      ") in column " + std::to_string(col) + " is read as a character: remove it"));
      }
    }
    if (tabs.empty()) return;
    std::string cols;
    for (std::size_t i = 0; i < tabs.size(); ++i) cols += (i ? ", " : "") + std::to_string(tabs[i]);
    const std::string in = (tabs.size() == 1 ? "a tab in column " : "tabs in columns ") + cols;
    std::string text;
    // In a numeric field a tab changes the value itself. Elsewhere, columns not read included,
    // what matters is that it fills a single column, so the other wording is used.
    if (f.input && numeric(f.input->kind))
      text = in + (tabs.size() == 1 ? " reads" : " read") +
             " as the digit 0, one column each: write blanks (or the digits) instead";
    else
      text = in + (tabs.size() == 1 ? " is" : " are") +
             " one column each to TOLVAN1A, however wide an editor shows them, so the fields after them are "
             "read from other columns than they seem to stand in: write blanks instead";
    f.warnings.push_back(warn(rec, f.first_column, f.last_column, name, text));
  }

  // Finds what the number would read with its trailing blanks moved in front, and warns when that
  // differs from what was read. Blanks beyond the end of the line are not in the field's text, so
  // a number that the line ends with is left alone.
  void blanks_after_digits(int rec, CheckField& f) {
    const auto rj = right_justified(f.text);
    if (!rj) return;
    const NamedInput& n = *f.input;
    // The whole text is read again with this one field changed, so the reader's own rules give the
    // value, not a second parser here.
    const auto meant = value_with(recs_, rec, f, *rj, r_.file);
    // When even the moved number cannot be read, the blanks are not the trouble and no advice is
    // given.
    if (!meant) return;
    std::size_t last = f.text.size();
    while (last > 0 && blank(f.text[last - 1])) --last;
    const std::size_t nblanks = f.text.size() - last;
    const std::string blanks = nblanks == 1 ? "the blank after the number reads" : "the blanks after the number read";
    const std::string zeros = nblanks == 1 ? "a zero" : "zeros";
    const std::string digits = in_quotes(f.text.substr(0, last));
    // For "25   " in columns 11 to 15 there are three blanks, so the digits belong in columns 14
    // to 15.
    const int rj_first = f.first_column + static_cast<int>(nblanks);
    // Looks for an exponent letter as well as a point. With either, or in an integer field, adding
    // a decimal point is not offered as a remedy.
    const bool point = f.text.substr(0, last).find_first_of(".EeDd") != std::string::npos;
    const int rj_last = f.first_column + static_cast<int>(f.text.size()) - 1;  // before a comma that ends it
    const std::string fix = "right-justify it (" + columns_text(rj_first, rj_last) + ")" +
                            (point || n.kind == Kind::Integer ? "" : " or end it with a decimal point") +
                            " to read " + number_cell(static_cast<float>(*meant));
    // There is no value to compare when the reading failed, so the warning rests on the moved
    // number being readable.
    if (f.failed) {
      f.warnings.push_back(warn(rec, f.first_column, f.last_column, std::string(n.name),
                                digits + " followed by blanks is not a number TOLVAN1A can read: " + blanks +
                                    " as " + zeros + " in a line that goes on; " + fix));
      return;
    }
    const float read = static_cast<float>(p_.value(n.name));
    // Zeros after a decimal point change nothing: "2.5  " reads the same either way and gives no
    // warning.
    if (read == *meant) return;
    f.warnings.push_back(warn(rec, f.first_column, f.last_column, std::string(n.name),
                              std::string(n.name) + " reads " + number_cell(static_cast<float>(read)) + ", not " + number_cell(static_cast<float>(*meant)) + ": " +
                                  blanks + " as " + zeros + " in a line that goes on; " + fix));
    // Noted so that in_use_checks does not add a range warning for a value that is off because of
    // its blanks.
    blank_zero_.push_back(&n);
  }

  void lower_case_code(int rec, CheckField& f) {
    const engine::CodeLetter& m = f.input->code;
    if (f.text.empty()) return;
    const char c = f.text[0];
    // Warns only when the character is the lower-case form of the letter looked for. For the
    // letter "A", 'a' gives 'a' - 'a' + 'A' = 'A' and matches, while 'b' is passed over as simply
    // another code.
    if (c < 'a' || c > 'z' || c - 'a' + 'A' != m.letter) return;
    const std::string up(1, m.letter);
    f.warnings.push_back(warn(rec, f.first_column, f.last_column, std::string(f.input->name),
                              in_quotes(std::string(1, c)) + " is lower case and counts as not \"" + up +
                                  "\", so TOLVAN1A reads " + std::string(m.otherwise) + "; write \"" + up +
                                  "\" for " + std::string(m.meaning)));
  }

  // Searches the listed records only, so null comes back for a field in a record that was not
  // listed, and callers must test for it.
  CheckField* field_named(std::string_view name) {
    for (CheckRecord& cr : r_.records)
      for (CheckField& f : cr.fields)
        if (f.input && f.input->name == name) return &f;
    return nullptr;
  }

  // Compares addresses, not contents, so the pointer must be to a field inside r_.records, as
  // field_named returns. 0 means not found.
  int record_of_field(const CheckField* f) const {
    for (const CheckRecord& cr : r_.records)
      for (const CheckField& g : cr.fields)
        if (&g == f) return cr.number;
    return 0;
  }

  // A value that cannot be had counts as 0, which the checks treat like an input left blank or not
  // positive.
  float v(std::string_view name) const {
    try {
      return static_cast<float>(p_.value(name));
    } catch (const engine::InputError&) {
      return 0;
    }
  }

  // Ranges of the values in use, and values read that nothing uses.
  void in_use_checks() {
    // The number of seasons in use, so RMOD(seasons + 1) is the modulus that ends the list.
    const int seasons = p_.seasons();
    const bool flexible = p_.shape().pavement == engine::Pavement::Flexible;
    const int layers = flexible ? p_.layers() : 1;

    std::vector<std::pair<CheckRecord*, CheckField*>> unused;  // seasons after the end of the list
    for (CheckRecord& cr : r_.records) {
      for (CheckField& f : cr.fields) {
        // Only numbers that were read can be judged; a failed or unread field has no value to
        // compare.
        if (!f.input || !f.read || !numeric(f.input->kind)) continue;
        const NamedInput& n = *f.input;
        const std::string_view nm = n.name;
        const float x = v(nm);
        // The season number comes from the record and the column, with 12 five-column fields a
        // record: column 6 of the first record is (6 + 4) / 5 = season 2, and of the second 12 + 2
        // = season 14.
        if (n.section == Section::Moduli) {
          // The first modulus that is not positive ends the list (a range
          // check only when it is the first season).
          const int k = (n.index - 1) * 12 + (n.first_column + 4) / 5;
          // With 4 seasons in use, number 5 is the one that ended the list, so only a positive
          // modulus from number 6 on is reported as unused.
          if (k > seasons + 1 && x > 0) unused.push_back({&cr, &f});
          if (k > seasons && k > 1) continue;
        }
        // Values of layers beyond the pavement get no range check. A positive coefficient is the
        // sign that the layer was meant to count, so it alone brings a warning.
        if (n.section == Section::FlexibleLayer && n.index > layers) {
          if (nm.substr(0, 5) == "ACOEF" && x > 0) unused_layer(cr.number, f, n.index, layers);
          continue;
        }
        if (nm.substr(0, 6) == "THSPEC" && x <= 0) continue;  // designed
        // The subbase modulus matters only when the subbase has a thickness.
        if (nm == "ESB" && v("THSB") <= 0) continue;          // no subbase
        // Compares pointers to the input definitions, as blanks_after_digits stored them.
        if (std::find(blank_zero_.begin(), blank_zero_.end(), &n) != blank_zero_.end()) continue;
        typical_range(cr.number, f, x);
      }
    }
    // One warning a record for the seasons after the end of the list.
    for (std::size_t i = 0; i < unused.size();) {
      // The entries were gathered record by record, so those of one record stand together. Seasons
      // 11, 12 and 13 give one warning for 11 to 12 and another for 13, which is in the next
      // record.
      std::size_t j = i;
      while (j + 1 < unused.size() && unused[j + 1].first == unused[i].first) ++j;
      unused_seasons(*unused[i].first, unused, i, j, seasons);
      i = j + 1;
    }
  }

  // An input whose upper bound is not above its lower one has no typical range and is never
  // reported. The bounds themselves are within the range.
  void typical_range(int rec, CheckField& f, float x) {
    const NamedInput& n = *f.input;
    if (!(n.typical_high > n.typical_low)) return;
    // The bounds are rounded to float like the value. An upper bound of 0.1 kept as a double would
    // lie just below a 0.1 read as float, and the value would be reported as outside.
    const float lo = static_cast<float>(n.typical_low), hi = static_cast<float>(n.typical_high);
    if (x >= lo && x <= hi) return;
    const std::string unit = n.unit.empty() ? "" : " " + std::string(n.unit);
    f.warnings.push_back(warn(rec, f.first_column, f.last_column, std::string(n.name),
                              number_cell(static_cast<float>(x)) + unit + " is outside the typical range of the " + std::string(n.meaning) +
                                  ", " + number_cell(static_cast<float>(lo)) + " to " + number_cell(static_cast<float>(hi)) + unit +
                                  ": TOLVAN1A takes it as read; check the value and its columns"));
  }

  // Takes the entries i to j of `u`, which must belong to the record `cr`, and gives them one
  // warning covering the columns from the first to the last.
  void unused_seasons(CheckRecord& cr, std::vector<std::pair<CheckRecord*, CheckField*>>& u, std::size_t i,
                      std::size_t j, int seasons) {
    CheckField& a = *u[i].second;
    CheckField& b = *u[j].second;
    const std::string names = i == j ? std::string(a.input->name)
                                     : std::string(a.input->name) + " to " + std::string(b.input->name);
    // With 4 seasons in use this names RMOD(5).
    const std::string end = "RMOD(" + std::to_string(seasons + 1) + ")";
    // May be null when that modulus is not listed, in which case the message gives no record or
    // columns for it. Its text may also be empty, when the line ends before it, and that counts as
    // blank.
    const CheckField* e = field_named(end);
    std::string at;
    if (e) at = " (record " + std::to_string(record_of_field(e)) + ", " + where(*e) + ")";
    const int w = warn(cr.number, a.first_column, b.last_column, names,
                       std::string(i == j ? "this season is" : "these seasons are") +
                           " not used: the season list ends at " + end + at +
                           (e && e->text.find_first_not_of(' ') == std::string::npos
                                ? ", which is blank and reads 0"
                                : ", which reads " + number_cell(static_cast<float>(v(end)))) +
                           "; fill the seasons before " +
                           (i == j ? "it or leave it blank" : "them or leave them blank"));
    // The fields share the one warning number, so each of them points to the same text.
    for (std::size_t k = i; k <= j; ++k) u[k].second->warnings.push_back(w);
  }

  // The layers end before the first coefficient that is not positive. With 2 layers in use and a
  // coefficient for layer 4, the message names ACOEF(3) as the cause.
  void unused_layer(int rec, CheckField& f, int k, int layers) {
    f.warnings.push_back(
        warn(rec, f.first_column, f.last_column, std::string(f.input->name),
             "layer " + std::to_string(k) + " has a layer coefficient but is not part of the pavement: the "
             "layers end at layer " + std::to_string(layers) + ", since ACOEF(" + std::to_string(layers + 1) +
             ") is not positive; the report lists layer " + std::to_string(k) +
             " all the same. Give the layers above it their coefficients, or set this one to 0"));
  }

  // The problem's shape in words, as far as the reading got.
  std::string shape_words() const {
    // An analysis has no overlay to describe and is settled first.
    const engine::Shape s = p_.shape();
    if (s.pavement == engine::Pavement::Analysis) return "analysis only";
    const bool rigid = s.pavement == engine::Pavement::Rigid;
    const std::string pav = rigid ? "rigid" : "flexible";
    if (s.overlay == engine::OverlayKind::None) return pav + ", no overlay";
    // When the reading stopped at the overlay record or before, the overlay's kind or number is
    // not certain, so only "an overlay" is said.
    const auto& failure = p_.read_failure();
    // The overlay record, after the overlay code.
    const int overlay_record =
        p_.record_of(*engine::find_input(s.overlay == engine::OverlayKind::Rigid ? "PIROV" : "PPFOV1"));
    if (failure && failure->record <= overlay_record) return pav + " with an overlay";
    if (s.overlay == engine::OverlayKind::Rigid) return pav + " with a rigid overlay";
    return pav + (s.second_overlay ? " with two flexible overlays" : " with a flexible overlay");
  }

  // Says which value decided the number of records, for left_over and missing_record to explain
  // the count. The performance period compared with PERIOD is PPRIP for a rigid pavement and PPFIP
  // otherwise.
  std::string shape_reason() const {
    const engine::Shape s = p_.shape();
    const bool rigid = s.pavement == engine::Pavement::Rigid;
    const std::string pp = rigid ? "PPRIP" : "PPFIP";
    if (s.pavement == engine::Pavement::Analysis) return "CODE(1) in record 7 is \"A\": the file ends there";
    if (s.overlay == engine::OverlayKind::None)
      return pp + " = " + number_cell(static_cast<float>(v(pp))) + " is not shorter than PERIOD = " + number_cell(static_cast<float>(v("PERIOD"))) +
             ", so no overlay records follow";
    return pp + " = " + number_cell(static_cast<float>(v(pp))) + " is shorter than PERIOD = " + number_cell(static_cast<float>(v("PERIOD"))) +
           ", so the overlay code, overlay and overlay cost records follow";
  }

  // One warning covers the whole range: with 14 records needed and 17 present it runs from record
  // 15 to 17. The advice depends on which choice made the problem end early.
  void left_over() {
    const int first = r_.records_needed + 1, last = r_.records_present;
    std::string text = std::string(last > first ? "these records are" : "this record is") +
                       " not read: this problem (" + shape_words() + ") needs " +
                       std::to_string(r_.records_needed) + " records, and " + shape_reason() + ". Remove " +
                       (last > first ? "them" : "it");
    if (p_.shape().pavement != engine::Pavement::Analysis && p_.shape().overlay == engine::OverlayKind::None)
      text += ", or, if an overlay was meant, make the performance period shorter than PERIOD";
    else if (p_.shape().pavement == engine::Pavement::Analysis)
      text += ", or, if a design was meant, write another letter than \"A\" in record 7";
    // Attached to the first record left over, which is the one certain to be in the list.
    const int w = warn(first, 0, 0, "", text, last);
    for (CheckRecord& cr : r_.records)
      if (cr.number == first) cr.warnings.push_back(w);
  }

  // The record is not in the file, so its title and columns come from the fields the reader would
  // have taken there.
  void missing_record(int rec) {
    std::vector<const NamedInput*> inputs;
    for (const Problem::TakenField& t : p_.fields_taken(rec))
      if (t.input) inputs.push_back(t.input);
    const std::string title = record_title(inputs);
    int first = 0, last = 0;
    std::string field;
    if (!inputs.empty()) {
      first = inputs.front()->first_column;
      // The last column is the first plus the width less one: a field of 5 columns from column 56
      // ends at 60.
      last = inputs.back()->first_column + inputs.back()->width - 1;
      field = inputs.size() == 1 ? std::string(inputs.front()->name)
                                 : std::string(inputs.front()->name) + " to " + std::string(inputs.back()->name);
    }
    // What the problem needs, as far as its codes and periods were read.
    const std::string holds = "the file holds " + std::to_string(r_.records_present);
    std::string need;
    // What can be said of the number of records depends on what was read before the end. Up to
    // record 7 not even the analysis code is known, up to record 9 only that a full design is
    // wanted, and at record 10 the pavement type too. After that records_needed and its reason are
    // used.
    if (rec <= 7) {
      need = "every problem has records 1 to 7 at least; " + holds;
    } else if (rec <= 10) {
      const bool rigid = p_.shape().pavement == engine::Pavement::Rigid;
      need = rec <= 9 ? "a full problem (CODE(1) in record 7 is not \"A\") needs 14 records at least; " + holds
                      : std::string(rigid ? "a rigid" : "a flexible") + " problem needs " +
                            (rigid ? "14" : "16") + " records at least; " + holds;
    } else {
      need = "this problem (" + shape_words() + ") needs " + std::to_string(r_.records_needed) + " records and " +
             holds + "; " + shape_reason();
    }
    const std::string text =
        "this record" + (title.empty() ? "" : " (" + title + ")") + " is missing: " + need + ". Add it";
    // The number is not kept, as there is no listed field for it to belong to.
    warn(rec, first, last, field, text);
  }

  CheckReport& r_;
  const Problem& p_;
  // A copy of the records, which value_with copies again for each trial reading.
  std::vector<std::string> recs_;
  std::vector<const NamedInput*> blank_zero_;  // fields already warned of blanks read as zeros
  std::span<const TypedNumber> typed_;
};

}  // namespace

// The warnings on the file as a whole come first and run() adds those on records and fields. The
// warning on line ends must stay the very first, because it is attached to the first record at the
// end by the fixed number 1.
CheckReport check_text(const std::string& bytes, const std::string& file, std::span<const TypedNumber> typed) {
  CheckReport r;
  r.file = file;
  std::string text = bytes;
  std::optional<std::string> line_feeds;
  // Has a value only when the line ends needed converting. The checks from here on then work on
  // the converted text.
  if (auto t = lf_as_crlf(bytes)) {
    text = std::move(*t);
    r.note = "LF line ends read as CR LF";
    // The bytes are also read unconverted, to quote what happens when the file is used as it is.
    const Problem raw = Problem::read(bytes, file);
    if (raw.ok()) {
      line_feeds = "TOLVAN1A reads the whole file as one record";
    } else {
      const std::string& m = raw.read_failure()->message;
      std::string first = m.substr(0, m.find('\n'));
      std::string second;
      // Takes the second line of the message without its indent, if there is one. It stays empty
      // otherwise.
      if (const auto nl = m.find('\n'); nl != std::string::npos) {
        second = m.substr(nl + 1, m.find('\n', nl + 1) - nl - 1);
        second.erase(0, second.find_first_not_of(' '));
      }
      line_feeds = "TOLVAN1A stops on them (\"" + first + "\", \"" + second + "\")";
    }
  }
  // The checker keeps a reference to this problem, so it has to live until run() is done.
  const Problem p = Problem::read(text, file);
  Checker c(r, p, typed);
  if (line_feeds) {
    // Passed as the last record, so that the warning spans the whole file.
    const int n = static_cast<int>(p.records().size());
    c.warn(1, 0, 0, "", "the lines end in LF alone, and records end with CR LF: " + *line_feeds +
                            "; `tolvan run` (and this check) read each LF as CR LF. Convert the file for "
                            "TOLVAN1A, e.g. with unix2dos " + file,
           n);
  }
  // rfind with position 0 tests only the start of the text, without searching the rest.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
    const auto recs = p.records();
    const std::string rec1 = recs.empty() ? "" : recs[0];
    const std::string read = rec1.substr(0, 6);
    // The three bytes push the line right, so what stood in columns 4 to 6 is now in 7 to 9. For a
    // number "ABC123" the field holds the mark and "ABC", and "123" is lost. Blanks lost are not
    // mentioned.
    const std::string lost = trim_end(rec1.size() > 6 ? rec1.substr(6, 3) : "");
    c.warn(1, 1, 3, "PROBNO",
           "the file begins with a UTF-8 byte-order mark (<EF><BB><BF>); TOLVAN1A reads its three bytes as "
           "columns 1-3, so the problem number reads " + in_quotes(read) +
               (lost.empty() ? "" : " and loses " + in_quotes(lost)) + ". Save the file without a byte-order mark");
  }
  // Blanks, line ends and further Ctrl-Z after the first one are ignored, so a file that merely
  // ends in Ctrl-Z gives no warning.
  if (const auto eof = text.find('\x1a'); eof != std::string::npos &&
      text.find_first_not_of(" \t\r\n\x1a", eof) != std::string::npos) {
    // The CR LF pairs before it give the record, and the start of its line the column. In "AB", CR
    // LF, "CD", Ctrl-Z the position is 6 and the line starts at 4, so it is record 2, column 3.
    const std::string before = text.substr(0, eof);
    int rec = 1;
    std::size_t start = 0;
    for (std::size_t at; (at = before.find("\r\n", start)) != std::string::npos; start = at + 2) ++rec;
    const int col = static_cast<int>(eof - start) + 1;
    c.warn(rec, col, col, "", "code 26 (Ctrl-Z) ends the file for TOLVAN1A: the " +
                                  std::to_string(text.size() - eof - 1) +
                                  " bytes after it are never read; remove it if they are meant to be");
  }
  // Must come before the warnings are attached below, as the list of records is empty until then.
  c.run();
  // The byte-order mark's warning belongs to the problem number.
  if (!r.records.empty() && !r.records[0].fields.empty())
    for (std::size_t i = 0; i < r.warnings.size(); ++i)
      if (r.warnings[i].field == "PROBNO") r.records[0].fields[0].warnings.push_back(static_cast<int>(i) + 1);
  // The line ends' warning belongs to every record.
  if (line_feeds && !r.records.empty()) r.records[0].warnings.push_back(1);
  return r;
}

}  // namespace tolvan::app
