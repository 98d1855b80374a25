// Schemas that must not build. The suite compiles this file once as it
// stands, where the table is the schema's own and must build, and once for
// each case below, where two rows of the table or two fields of a read
// format are swapped and the build must stop at the check of the schema.
#include <algorithm>
#include <array>

#include "input/schema.h"

namespace tolvan::input {
namespace {

constexpr std::size_t kRows = std::size(kFields);

constexpr std::size_t row(std::string_view name) {
  for (std::size_t i = 0; i < kRows; ++i)
    if (kFields[i].name == name) return i;
  return kRows;
}

constexpr std::array<Field, kRows> fields() {
  std::array<Field, kRows> t{};
  std::copy(std::begin(kFields), std::end(kFields), t.begin());
#if defined(SWAPPED_ROWS)
  // Two reals of the same width, each keeping its own columns.
  std::swap(t[row("PTDES")], t[row("VR")]);
#elif defined(SWAPPED_STORAGE)
  // The rows in place, but each stored where the other is kept.
  std::swap(t[row("SC")].store, t[row("SBTYPE")].store);
#elif defined(MOVED_FIELD)
  t[row("ESAL0")].first_column += 1;
#endif
  return t;
}

constexpr std::array<Record, std::size(kRecords)> records() {
  std::array<Record, std::size(kRecords)> t{};
  std::copy(std::begin(kRecords), std::end(kRecords), t.begin());
#if defined(SWAPPED_FORMAT_FIELDS)
  // PERIOD, DISRAT, NLANES, LANEW, SHLDW read through a format whose
  // integer and real fields change places.
  t[static_cast<std::size_t>(Rec::General)].format = "(F5.0,I5,3F5.0)";
#elif defined(SWAPPED_LAYER_FORMAT)
  t[static_cast<std::size_t>(Rec::FlexibleLayer)].format = "(A11,4X,F5.0,F10.0,F5.0,3F5.0)";
#endif
  return t;
}

constexpr auto kTable = fields();
constexpr auto kStatements = records();
static_assert(fits(kTable, kStatements), "the fields do not fit their record's format");

}  // namespace
}  // namespace tolvan::input
