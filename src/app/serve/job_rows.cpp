/*
 * Packs table rows into large byte blocks and unpacks them by number. set_columns() comes first,
 * because the stored bytes carry no types: decoded() can read them only by walking the same
 * columns in the same order. A row is added in two steps, prepare() encoding it into pending_ and
 * telling its cost, append() copying it into a block, so that the caller can decline a row that
 * costs too much. row() and cells() both go through decoded().
 */
#include "app/serve/job_rows.h"

#include <cstring>
#include <optional>

namespace tolvan::app::serve {

namespace {

template <typename T>
void put(std::string& s, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  s.append(b, sizeof(T));
}

template <typename T>
T take(const char*& p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  p += sizeof(T);
  return v;
}

// The bytes a kept text costs beyond its characters: its string and its
// entry in the index of texts.
constexpr std::size_t kTextOverhead = 96;

}  // namespace

void RowStore::set_columns(std::vector<StudyColumn> columns, Units units) {
  columns_ = std::move(columns);
  units_ = units;
}

std::uint32_t RowStore::text_id(const std::string& s, std::size_t& added) {
  const auto it = ids_.find(s);
  if (it != ids_.end()) return it->second;
  const auto id = static_cast<std::uint32_t>(texts_.size());
  texts_.push_back(s);
  ids_.emplace(s, id);
  // The characters are held twice, in texts_ and as the key in ids_. A new text of 10 bytes costs
  // 2 * 10 + 96 = 116.
  added += 2 * s.size() + kTextOverhead;
  return id;
}

std::size_t RowStore::prepare(const CellRow& row) {
  pending_.clear();
  std::size_t texts = 0;
  // Which cells are empty, a bit each, and which hold a value as typed
  // (Cell::typed, after their number).
  std::string empty((columns_.size() + 7) / 8, '\0'), typed = empty;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    // Column c has bit c % 8 of byte c / 8: with 10 columns each mask takes 2 bytes, and column 9
    // is bit 1 of byte 1.
    if (row[c].empty) empty[c / 8] = static_cast<char>(empty[c / 8] | (1 << (c % 8)));
    else if (row[c].has_typed() && !columns_[c].text()) typed[c / 8] = static_cast<char>(typed[c / 8] | (1 << (c % 8)));
  }
  pending_ += empty;
  pending_ += typed;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const Cell& cell = row[c];
    if (cell.empty) continue;
    switch (columns_[c].kind) {
      // put() writes as many bytes as its argument's type has, so a change of type here needs the
      // same change in the take() of decoded().
      case CellKind::Text: put(pending_, text_id(cell.text, texts)); break;
      case CellKind::Result:
      case CellKind::Input: put(pending_, static_cast<float>(cell.number)); break;
      case CellKind::Whole:
      case CellKind::Exact: put(pending_, cell.number); break;
    }
    if (typed[c / 8] & (1 << (c % 8))) put(pending_, cell.typed);
  }
  // A new text is kept from now on, whether the row is or not.
  bytes_ += texts;
  // The cost as append() will find it: it asks needs_block() again with the same pending_, so
  // nothing may be prepared in between.
  return texts + (needs_block() ? kBlock : 0) + sizeof(std::uint64_t);
}

// A row is not split over two blocks, so decoded() can read it through one pointer.
bool RowStore::needs_block() const { return blocks_.empty() || blocks_.back().size() + pending_.size() > kBlock; }

void RowStore::append() {
  if (needs_block()) {
    blocks_.emplace_back();
    blocks_.back().reserve(kBlock);
    bytes_ += kBlock;
  }
  std::string& b = blocks_.back();
  // The place is noted before the bytes go in, so the offset is that of the row's first byte. A
  // row at offset 300 of the third block gets (2 << 32) | 300.
  at_.push_back((static_cast<std::uint64_t>(blocks_.size() - 1) << 32) | b.size());
  bytes_ += sizeof(std::uint64_t);
  b += pending_;
}

std::vector<std::optional<Cell>> RowStore::decoded(std::size_t k) const {
  const std::uint64_t at = at_[k];
  const char* p = blocks_[at >> 32].data() + (at & 0xFFFFFFFFu);
  const std::size_t bits = (columns_.size() + 7) / 8;
  const char* empty = p;
  const char* typed = p + bits;
  p += 2 * bits;
  std::vector<std::optional<Cell>> out(columns_.size());
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    // An empty cell has no bytes after the masks, so the pointer must not move for it; one step
    // too many would misread the cells that follow.
    if (empty[c / 8] & (1 << (c % 8))) continue;
    Cell cell{0, {}, false};
    switch (columns_[c].kind) {
      case CellKind::Text: cell.text = texts_[take<std::uint32_t>(p)]; break;
      case CellKind::Result:
      case CellKind::Input: cell.number = take<float>(p); break;
      case CellKind::Whole:
      case CellKind::Exact: cell.number = take<double>(p); break;
    }
    if (typed[c / 8] & (1 << (c % 8))) cell.typed = take<float>(p);
    out[c] = std::move(cell);
  }
  return out;
}

nlohmann::json RowStore::row(std::size_t k) const {
  nlohmann::json r = nlohmann::json::array();
  const std::vector<std::optional<Cell>> cells = decoded(k);
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    // A Whole value is kept as a double and turned back into an integer here, so that JSON shows
    // 12 and not 12.0.
    const std::optional<Cell>& cell = cells[c];
    if (!cell) r.push_back(nullptr);
    else if (columns_[c].kind == CellKind::Text) r.push_back(cell->text);
    else if (columns_[c].kind == CellKind::Whole) r.push_back(static_cast<std::uint64_t>(cell->number));
    else r.push_back(cell_value(columns_[c], *cell, units_));
  }
  return r;
}

std::vector<std::string> RowStore::cells(std::size_t k) const {
  std::vector<std::string> out;
  out.reserve(columns_.size());
  const std::vector<std::optional<Cell>> cells = decoded(k);
  for (std::size_t c = 0; c < columns_.size(); ++c)
    out.push_back(cells[c] ? cell_text(columns_[c], *cells[c], units_) : std::string());
  return out;
}

}  // namespace tolvan::app::serve
