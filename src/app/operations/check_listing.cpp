// The listing of `tolvan check`: each record under a column ruler, then its
// fields with their columns, text, value and unit, each warning marked by
// its number.
#include <algorithm>
#include <cstdio>

#include "app/operations/check.h"

#include "app/core/number.h"
#include "app/operations/check_words.h"

namespace tolvan::app {

using check_words::columns_text;
using check_words::in_quotes;
using check_words::kListedPastTheLast;
using check_words::span_text;

// With `record` 0 the text stands alone, and columns and field are left out even if set.
// `last_record` counts only when greater than `record`, so its default of 0 gives the singular
// form.
std::string CheckWarning::line() const {
  std::string s;
  if (record > 0) {
    s = last_record > record ? "records " + std::to_string(record) + "-" + std::to_string(last_record)
                             : "record " + std::to_string(record);
    if (first_column > 0) s += ", " + columns_text(first_column, last_column);
    if (!field.empty()) s += ", " + field;
    s += ": ";
  }
  return s + text;
}

std::string check_listing(const CheckReport& r) {
  std::string out;
  // Starts with two spaces and is empty for an empty list, so callers append it without testing.
  auto marks = [](const std::vector<int>& w) {
    if (w.empty()) return std::string();
    std::string s = w.size() == 1 ? "  [warning " : "  [warnings ";
    for (std::size_t i = 0; i < w.size(); ++i) s += (i ? ", " : "") + std::to_string(w[i]);
    return s + "]";
  };
  for (const CheckRecord& cr : r.records) {
    out += "\nrecord " + std::to_string(cr.number) + ": ";
    out += cr.read ? cr.title : "not read (the problem needs " + std::to_string(r.records_needed) + " records)";
    out += marks(cr.warnings) + "\n";
    // The ruler: tens above, units below, as wide as the line and its fields.
    std::size_t width = cr.line.size();
    for (const CheckField& f : cr.fields) width = std::max(width, static_cast<std::size_t>(f.last_column));
    // Rounded up to whole tens, so that the ruler ends on a tens digit: 73 gives 82 / 10 * 10 =
    // 80, and 80 stays 80.
    width = std::max<std::size_t>(10, (width + 9) / 10 * 10);
    std::string tens, units;
    for (std::size_t c = 1; c <= width; ++c) {
      tens += c % 10 == 0 ? static_cast<char>('0' + (c / 10) % 10) : ' ';
      units += static_cast<char>('0' + c % 10);
    }
    out += tens + "\n" + units + "\n";
    // The line, one character a column: a tab as an arrow, anything else that
    // cannot be shown as a dot.
    for (char ch : cr.line) {
      // Each byte takes one column, so a character of several bytes shows as several dots. The
      // arrow and the dot are themselves several bytes in `out` but one character on screen, which
      // keeps the line under its ruler.
      const auto c = static_cast<unsigned char>(ch);
      if (c == '\t') out += "\xE2\x86\x92";
      else if (c < 32 || c >= 127) out += "\xC2\xB7";
      else out += ch;
    }
    out += "\n";
    // Widths of the text and value columns, sized per record. The cap of 24 keeps one long entry
    // from pushing out the rest; a longer entry is not cut, it only shifts its own line.
    std::size_t tw = 8, vw = 6;
    for (const CheckField& f : cr.fields) {
      tw = std::max(tw, std::min<std::size_t>(in_quotes(f.text).size(), 24));
      vw = std::max(vw, std::min<std::size_t>(f.value.size(), 24));
    }
    for (const CheckField& f : cr.fields) {
      const std::string name = f.input ? std::string(f.input->name) : "(not read)";
      // The field on which the reading stopped keeps its own `value`; only the named fields after
      // it get this phrase.
      std::string value = f.input && !f.read && !f.failed ? "(not read: the reading stopped)" : f.value;
      const std::string unit = f.input ? std::string(f.input->unit) : "";
      char head[64];
      std::snprintf(head, sizeof head, "  %-10s %-7s ", name.c_str(),
                    span_text(f.first_column, f.last_column).c_str());
      std::string line = head;
      std::string q = in_quotes(f.text);
      // The size is compared first because the subtraction is unsigned and would wrap for a text
      // wider than the column.
      line += q + std::string(q.size() < tw ? tw - q.size() : 0, ' ') + "  ";
      line += value + std::string(value.size() < vw ? vw - value.size() : 0, ' ') + "  ";
      line += unit;
      if (!f.remark.empty()) line += (unit.empty() ? "(" : " (") + f.remark + ")";
      line += marks(f.warnings);
      out += trim_end(line) + "\n";
    }
  }
  // With 12 records needed, 20 present and 15 the last one listed, this names records 16 to 20 as
  // 5 records. After a failure nothing is added.
  const int last = r.records.empty() ? 0 : r.records.back().number;
  if (!r.failure && r.records_present > last)
    out += "\nrecords " + std::to_string(last + 1) + " to " + std::to_string(r.records_present) +
           ": not read and not listed (" + std::to_string(r.records_present - last) + " records past the " +
           std::to_string(r.records_needed) + " the problem needs and the " + std::to_string(kListedPastTheLast) +
           " listed after them)\n";
  return out;
}

}  // namespace tolvan::app
