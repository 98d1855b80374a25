/*
 * Finds the statement that reads a given record number, lays that statement's format over the line
 * from column 1, and lists each field's columns together with the columns skipped between fields
 * and after the last one.
 */
#include "input/layout.h"

#include <algorithm>

#include "input/records.h"
#include "notation/statement.h"

namespace tolvan::input {

std::vector<Taken> fields_taken(std::string_view line, int number, const engine::Shape& shape) {
  std::vector<Taken> out;
  if (number < 1) return out;  // record_of gives 0 for a record the problem does not have
  for (const Record& r : kRecords) {
    for (int k = r.first; k <= r.last; ++k) {
      if (record_of(r.section, k, r.applies, shape) != number) continue;
      std::vector<const Field*> items;
      // Moduli reads two records with one statement, so the test on f.index keeps the fields of
      // record k alone: for k of 2, RMOD(13) to RMOD(24).
      for (const Field& f : kFields)
        if (reads(r, f, k) && f.index == k) items.push_back(&f);
      const rec::Parsed<kFormatRoom> p = rec::parse<kFormatRoom>(r.format);
      std::size_t col = 0, next = 0;
      auto skipped = [&](std::size_t from, std::size_t to) {
        to = std::min(to, line.size());
        if (from < to) out.push_back({nullptr, static_cast<int>(from) + 1, static_cast<int>(to), false});
      };
      for (int j = 0; j < p.nd && next < items.size(); ++j) {
        const rec::Desc& x = p.desc[j];
        if (x.op == rec::Op::X) {
          skipped(col, col + x.w);
          col += x.w;
          continue;
        }
        for (int rep = 0; rep < x.rep && next < items.size(); ++rep) {
          const Field& f = *items[next++];
          const bool numeric = f.kind == engine::Kind::Real || f.kind == engine::Kind::Integer;
          const std::size_t first = col;
          const std::string_view in = rec::take_field(line, col, x.w, numeric);
          const bool comma = numeric && first + in.size() < line.size() && line[first + in.size()] == ',' &&
                             in.size() < x.w;
          // With a comma the range ends on it: "12," from column 1 in a field of width 5 gives
          // columns 1 to 3, and without the comma 1 to 5.
          const int last = comma ? static_cast<int>(first + in.size()) + 1 : static_cast<int>(first + x.w);
          out.push_back({&f, static_cast<int>(first) + 1, last, comma});
        }
      }
      skipped(col, line.size());
      return out;
    }
  }
  return out;
}

}  // namespace tolvan::input
